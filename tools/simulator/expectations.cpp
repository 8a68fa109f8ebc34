/*
 * Judges each expectation against the recorded frames of a run and says in words what was found.
 * Evaluator::Check turns an expectation into a single frame, a half-open range of frame indexes or
 * a search for stands, and Holds decides whether the condition is met in a frame. Some and Every
 * apply Holds over a range, while Observed words the state for the detail text. The searches go
 * from front to back, so the frames must be in time order. The evaluator refers to the run without
 * copying it.
 */
#include "tools/simulator/text_format.hpp"
#include "tools/simulator/expectations.hpp"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <optional>

namespace simulator {
namespace {
using Subject = Condition::Subject;
using When = Expectation::When;

std::string Seconds(const FrameRecord& frame) { return Fixed(frame.Seconds(), 2) + " s"; }
std::string Metres(double location) { return Fixed(location, 1) + " m"; }
std::string Kmh(double speed) { return Fixed(speed, 1) + " km/h"; }

bool IsElement(Subject subject) { return subject == Subject::PanelElement || subject == Subject::SoundElement; }

// Stopped is missing here on purpose of wording: Holds tests it like an on/off subject, but
// Observed describes it as stopped or moving.
bool IsOnOff(const Condition& condition) {
    Subject subject = condition.What;
    if (IsElement(subject)) return !condition.ByValue;
    return subject == Subject::EmergencyBrake || subject == Subject::WhiteLamp || subject == Subject::RedLamp ||
           subject == Subject::Bell || subject == Subject::Chime;
}

// The position of a watched element in the frame's values.
size_t WatchedIndex(const std::vector<int32_t>& watched, int32_t element) {
    // An element that is not watched gives the size of the list, which the caller's bounds check
    // then catches. With 3, 7 and 12 watched, element 7 gives 1 and element 5 gives 3.
    return static_cast<size_t>(std::find(watched.begin(), watched.end(), element) - watched.begin());
}

// The run's record of the condition's element in frame: its value, and for a
// sound element whether it loops.
struct ElementState {
    int32_t Value = 0;
    bool Looping = false;
};

// Finds an element's value by its place in the run's watched lists, since the frame's values stand
// in the same order. Keeps a reference, so the run must outlive it.
class WatchedElements {
public:
    explicit WatchedElements(const RunRecord& run) : _run(run) {}
    ElementState Of(const Condition& condition, const FrameRecord& frame) const {
        if (condition.What == Subject::PanelElement) {
            size_t i = WatchedIndex(_run.WatchedPanel, condition.Element);
            // A panel element without a recorded value reads as 0, and so as off.
            return {i < frame.Panel.size() ? frame.Panel[i] : 0, false};
        }
        size_t i = WatchedIndex(_run.WatchedSound, condition.Element);
        if (i >= frame.Sound.size()) return {AtsSoundControlInstruction::Stop, false};
        // Only Sound is bounds-checked, so SoundLooping must be at least as long.
        return {frame.Sound[i], frame.SoundLooping[i]};
    }

private:
    const RunRecord& _run;
};

// A panel element is on at any value but 0; a sound element is on only while it loops, whatever
// its value. Subjects that are compared by number give false.
bool SubjectOn(const Condition& condition, const FrameRecord& frame, const WatchedElements& elements) {
    if (condition.What == Subject::PanelElement) return elements.Of(condition, frame).Value != 0;
    if (condition.What == Subject::SoundElement) return elements.Of(condition, frame).Looping;
    switch (condition.What) {
        case Subject::EmergencyBrake: return frame.EmergencyBrake;
        case Subject::WhiteLamp: return frame.WhiteLamp != 0;
        case Subject::RedLamp: return frame.RedLamp != 0;
        case Subject::Bell: return frame.BellOn;
        case Subject::Chime: return frame.ChimeOn;
        case Subject::Stopped: return frame.Speed == 0;
        default: return false;
    }
}

// The speed is taken without its sign, so a train running backwards at -30 compares as 30.
double SubjectValue(const Condition& condition, const FrameRecord& frame, const WatchedElements& elements) {
    if (IsElement(condition.What)) return elements.Of(condition, frame).Value;
    switch (condition.What) {
        case Subject::Speed: return std::abs(frame.Speed);
        case Subject::Power: return frame.Returned.Power;
        case Subject::Brake: return frame.Returned.Brake;
        default: return 0;
    }
}

// For on/off subjects the state must equal the wanted one, so a condition with On false holds
// while the subject is off. The others are compared as numbers.
bool Holds(const Condition& condition, const FrameRecord& frame, const WatchedElements& elements) {
    if (IsOnOff(condition) || condition.What == Subject::Stopped)
        return SubjectOn(condition, frame, elements) == condition.On;
    double value = SubjectValue(condition, frame, elements);
    // Speeds compare to a tenth of a km/h; notches are whole numbers.
    double tolerance = condition.What == Subject::Speed ? 0.05 : 0.0;
    switch (condition.Op) {
        // The tolerance serves equality alone: 45.04 km/h equals 45 and 45.06 does not. The other
        // comparisons are exact, so 45.04 is not at most 45.
        case Condition::Compare::Equal: return std::abs(value - condition.Value) <= tolerance;
        case Condition::Compare::Below: return value < condition.Value;
        case Condition::Compare::Above: return value > condition.Value;
        case Condition::Compare::AtLeast: return value >= condition.Value;
        case Condition::Compare::AtMost: return value <= condition.Value;
    }
    return false;
}

std::string SubjectName(const Condition& condition) {
    switch (condition.What) {
        case Subject::PanelElement: return "panel element " + std::to_string(condition.Element);
        case Subject::SoundElement: return "sound element " + std::to_string(condition.Element);
        case Subject::EmergencyBrake: return "the emergency brake";
        case Subject::WhiteLamp: return "the white lamp";
        case Subject::RedLamp: return "the red lamp";
        case Subject::Bell: return "the bell";
        case Subject::Chime: return "the chime";
        case Subject::Stopped: return "the train";
        case Subject::Speed: return "the speed";
        case Subject::Power: return "the power notch";
        case Subject::Brake: return "the brake notch";
    }
    return "";
}

// What the subject of condition was in frame, for example "the bell was on".
std::string Observed(const Condition& condition, const FrameRecord& frame, const WatchedElements& elements) {
    // The order of the tests matters: on/off conditions leave first, so a sound element that gets
    // past them is compared by value and is worded as an instruction instead of a number.
    std::string name = SubjectName(condition);
    if (IsOnOff(condition)) return name + " was " + (SubjectOn(condition, frame, elements) ? "on" : "off");
    if (condition.What == Subject::SoundElement)
        return name + " was " + SoundInstructionText(elements.Of(condition, frame).Value);
    if (condition.What == Subject::Stopped)
        return name + (frame.Speed == 0 ? " was stopped" : " was moving at " + Kmh(std::abs(frame.Speed)));
    if (condition.What == Subject::Speed) return name + " was " + Kmh(std::abs(frame.Speed));
    return name + " was " + Fixed(SubjectValue(condition, frame, elements), 0);
}

std::string Where(const FrameRecord& frame) { return Seconds(frame) + ", " + Metres(frame.Location); }

// The private checks assume at least one frame, because they use the front and back of the list;
// Evaluate turns an empty run away before calling them.
class Evaluator {
public:
    explicit Evaluator(const RunRecord& run) : _frames(run.Frames), _elements(run) {}

    ExpectationResult Evaluate(const Expectation& expectation) const {
        ExpectationResult result;
        result.Source = expectation.Source;
        if (_frames.empty()) {
            result.Detail = "the run has no frames";
            return result;
        }
        auto outcome = Check(expectation);
        result.Passed = outcome.first;
        result.Detail = outcome.second;
        return result;
    }

private:
    using Outcome = std::pair<bool, std::string>;

    // The pointer leads into the run's own frame list, so two results can be compared to see which
    // frame came first. Null means that no frame passed the test.
    const FrameRecord* FirstFrom(std::function<bool(const FrameRecord&)> test) const {
        for (const auto& frame : _frames)
            if (test(frame)) return &frame;
        return nullptr;
    }

    // Takes the maximum over the run and not the last location, as the train may have moved back.
    // Starting from the first frame keeps negative locations right.
    double Furthest() const {
        double furthest = _frames.front().Location;
        for (const auto& frame : _frames) furthest = std::max(furthest, frame.Location);
        return furthest;
    }

    // The first frame in which the train stands after having moved.
    const FrameRecord* FirstStand() const {
        // Standing at the start of the run does not count: with speeds 0, 0, 10, 5, 0, 0 the
        // result is the fifth frame.
        bool moved = false;
        for (const auto& frame : _frames) {
            if (frame.Speed != 0)
                moved = true;
            else if (moved)
                return &frame;
        }
        return nullptr;
    }

    // The first frame of every stand after the train has moved.
    std::vector<const FrameRecord*> Stands() const {
        // Clearing moving after each entry makes a long stand count once. Speeds 0, 10, 0, 0, 5, 0
        // give two stands, the third and the sixth frame.
        std::vector<const FrameRecord*> stands;
        bool moving = false, moved = false;
        for (const auto& frame : _frames) {
            if (frame.Speed != 0) {
                moving = moved = true;
            } else if (moving && moved) {
                stands.push_back(&frame);
                moving = false;
            }
        }
        return stands;
    }

    // Call this only when FirstStand found nothing. A train that has moved is then still moving in
    // the last frame, so the text can give its speed there.
    Outcome NoStand() const {
        bool moved = FirstFrom([](const FrameRecord& f) { return f.Speed != 0; }) != nullptr;
        if (!moved) return {false, "the train never moved"};
        return {false, "the train did not come to a stand; at the end (" + Where(_frames.back()) + ") it ran at " +
                           Kmh(std::abs(_frames.back().Speed))};
    }

    // Some frame in [begin, end) meets the condition; the failure says when it
    // held instead, before the span or after it.
    Outcome Some(const Condition& condition, size_t begin, size_t end, const std::string& span) const {
        // On failure the frames after the span are searched before those ahead of it, so a
        // condition met too late is reported as such even if it also held too early. The last text
        // is left for a condition that held in no frame of the run.
        for (size_t i = begin; i < end; ++i)
            if (Holds(condition, _frames[i])) return {true, "first at " + Where(_frames[i])};
        std::string detail = "not in any frame " + span;
        for (size_t i = end; i < _frames.size(); ++i)
            if (Holds(condition, _frames[i])) return {false, detail + "; first at " + Where(_frames[i])};
        for (size_t i = 0; i < begin && i < _frames.size(); ++i)
            if (Holds(condition, _frames[i]))
                return {false, detail + "; only before it, first at " + Where(_frames[i])};
        return {false, detail + " nor later; at the end " + Observed(condition, _frames.back())};
    }

    // Every frame in [begin, end) meets the condition (or none does, wanted false).
    Outcome Every(const Condition& condition, size_t begin, size_t end, bool wanted) const {
        // Stops at the first frame that breaks the rule and reports it. An empty range passes with
        // a count of 0 frames. The count is unsigned, so end must not lie before begin.
        for (size_t i = begin; i < end; ++i)
            if (Holds(condition, _frames[i]) != wanted)
                return {false, "at " + Where(_frames[i]) + " " + Observed(condition, _frames[i])};
        std::string frames = std::to_string(end - begin) + (end - begin == 1 ? " frame" : " frames");
        return {true, wanted ? "in all " + frames : "in none of " + frames};
    }

    // The first frame at or after a time, or at or beyond a location.
    size_t IndexFrom(const Trigger& bound) const {
        // The margin lets a frame whose computed time falls a rounding error short of the bound
        // still count. Locations are compared without one.
        const double epsilon = 1e-9;
        if (bound.Type == Trigger::Kind::Time)
            return IndexWhere([&](const FrameRecord& f) { return f.Seconds() >= bound.Value - epsilon; });
        return IndexWhere([&](const FrameRecord& f) { return f.Location >= bound.Value; });
    }

    // One past the last frame up to a time, or up to the first frame at or beyond a location.
    size_t IndexUpTo(const Trigger& bound) const {
        const double epsilon = 1e-9;
        if (bound.Type == Trigger::Kind::Time)
            return IndexWhere([&](const FrameRecord& f) { return f.Seconds() > bound.Value + epsilon; });
        // The frame that reaches the location belongs to the span, hence the 1. With frames at 90,
        // 98 and 106 m and a bound of 100 m the index is 2 and the end 3. If the bound is never
        // reached, the minimum holds the end at the number of frames.
        return std::min(IndexWhere([&](const FrameRecord& f) { return f.Location >= bound.Value; }) + 1,
                        _frames.size());
    }

    static std::string BoundText(const Trigger& bound) {
        return bound.Type == Trigger::Kind::Time ? Fixed(bound.Value, 2) + " s" : Metres(bound.Value);
    }

    // The span has to be reached for the check to mean anything.
    std::optional<Outcome> Unreached(const Trigger& bound) const {
        // An empty result means the bound was reached and the check can go on. Otherwise the
        // failure names how far the run got, which the general text of Some would not tell.
        if (IndexFrom(bound) < _frames.size()) return std::nullopt;
        if (bound.Type == Trigger::Kind::Time)
            return Outcome{false, "the run ended at " + Seconds(_frames.back()) + ", before " + BoundText(bound)};
        return Outcome{false, "the train never reached " + BoundText(bound) + " (furthest " + Metres(Furthest()) + ")"};
    }

    // Index of the first frame that passes test, or the number of frames.
    size_t IndexWhere(std::function<bool(const FrameRecord&)> test) const {
        // Returning the number of frames when nothing passes lets callers use the result directly
        // as the end of a range.
        for (size_t i = 0; i < _frames.size(); ++i)
            if (test(_frames[i])) return i;
        return _frames.size();
    }

    // The conditions are read through e.Check without a test, so it must be set for every kind
    // except StopsBefore, StopsBetween and Passes, which look only at the train's movement.
    Outcome Check(const Expectation& e) const {
        const double epsilon = 1e-9;
        switch (e.Kind) {
            case When::AtTime: {
                // One frame decides: the first at or after the time. With frames at 9.98 s and
                // 10.03 s and a time of 10 s, it is the one at 10.03 s.
                auto* frame = FirstFrom([&](const FrameRecord& f) { return f.Seconds() >= e.Time - epsilon; });
                if (!frame)
                    return {false,
                            "the run ended at " + Seconds(_frames.back()) + ", before " + Fixed(e.Time, 2) + " s"};
                return {Holds(*e.Check, *frame), "at " + Where(*frame) + " " + Observed(*e.Check, *frame)};
            }
            case When::AtLocation: {
                auto* frame = FirstFrom([&](const FrameRecord& f) { return f.Location >= e.Location; });
                if (!frame)
                    return {false,
                            "the train never reached " + Metres(e.Location) + " (furthest " + Metres(Furthest()) + ")"};
                return {Holds(*e.Check, *frame), "at " + Where(*frame) + " " + Observed(*e.Check, *frame)};
            }
            case When::ByTime: {
                // A run that ends before the time can still pass, as long as the condition held in
                // one of its frames.
                size_t end = IndexWhere([&](const FrameRecord& f) { return f.Seconds() > e.Time + epsilon; });
                return Some(*e.Check, 0, end, "up to " + Fixed(e.Time, 2) + " s");
            }
            case When::ByLocation: {
                size_t end = IndexWhere([&](const FrameRecord& f) { return f.Location >= e.Location; });
                // Takes in the frame that reaches the location, as IndexUpTo does, and stays
                // within the list if none does.
                end = std::min(end + 1, _frames.size());
                return Some(*e.Check, 0, end, "up to " + Metres(e.Location));
            }
            case When::Between: {
                // Only the beginning has to be reached; if the run ends before the end bound, the
                // frames up to its last one are searched.
                if (auto unreached = Unreached(e.Begin)) return *unreached;
                return Some(*e.Check, IndexFrom(e.Begin), IndexUpTo(e.End),
                            "between " + BoundText(e.Begin) + " and " + BoundText(e.End));
            }
            case When::After: {
                if (auto unreached = Unreached(e.Begin)) return *unreached;
                return Some(*e.Check, IndexFrom(e.Begin), _frames.size(), "from " + BoundText(e.Begin) + " on");
            }
            case When::During: {
                // Every would pass on the frames that exist, so a run that ends inside the span
                // has to be failed first.
                if (_frames.back().Seconds() < e.Until - epsilon)
                    return {false,
                            "the run ended at " + Seconds(_frames.back()) + ", before " + Fixed(e.Until, 2) + " s"};
                size_t begin = IndexWhere([&](const FrameRecord& f) { return f.Seconds() >= e.Time - epsilon; });
                size_t end = IndexWhere([&](const FrameRecord& f) { return f.Seconds() > e.Until + epsilon; });
                return Every(*e.Check, begin, end, true);
            }
            case When::AtEnd: {
                const auto& frame = _frames.back();
                return {Holds(*e.Check, frame), "at the end (" + Where(frame) + ") " + Observed(*e.Check, frame)};
            }
            case When::Always: return Every(*e.Check, 0, _frames.size(), true);
            case When::Never: {
                auto outcome = Every(*e.Check, 0, _frames.size(), false);
                if (!outcome.first) {
                    // Cannot be null: Every failed with wanted false, so at least one frame meets
                    // the condition.
                    auto* frame = FirstFrom([&](const FrameRecord& f) { return Holds(*e.Check, f); });
                    outcome.second = "at " + Where(*frame) + " " + Observed(*e.Check, *frame);
                }
                return outcome;
            }
            case When::StopsBefore: {
                auto* stand = FirstStand();
                if (!stand) return NoStand();
                auto* reached = FirstFrom([&](const FrameRecord& f) { return f.Location >= e.Location; });
                // Both pointers lead into the same list, so this compares frame order. A stand at
                // or beyond the location fails, even when the train stops in the very frame that
                // reaches it. Passing the location after the first stand does no harm: standing at
                // 495 m and moving on past 500 m later still stops before 500 m.
                if (reached && reached <= stand)
                    return {false, "the front reached " + Metres(e.Location) + " at " + Seconds(*reached) + " at " +
                                       Kmh(std::abs(reached->Speed)) + "; the train stood at " +
                                       Metres(stand->Location) + " at " + Seconds(*stand)};
                return {true, "the train stood at " + Where(*stand)};
            }
            case When::StopsBetween: {
                // A stand found here also means that Stands is not empty, so the failure text has
                // at least one place to list.
                if (!FirstStand()) return NoStand();
                std::string stands;
                for (const FrameRecord* stand : Stands()) {
                    // Until is a location here, while During reads it as a time. The start belongs
                    // to the range and the end does not: for 500 to 505 m a stand at 500 m passes
                    // and one at 505 m fails. Any stand of the run will do, not only the first.
                    if (stand->Location >= e.Location && stand->Location < e.Until)
                        return {true, "the train stood at " + Where(*stand)};
                    stands += (stands.empty() ? "" : "; ") + Where(*stand);
                }
                return {false, "the train stood only at " + stands};
            }
            case When::Passes: {
                auto* reached = FirstFrom([&](const FrameRecord& f) { return f.Location >= e.Location; });
                if (!reached) return {false, "the front got no further than " + Metres(Furthest())};
                return {true, "the front reached " + Metres(e.Location) + " at " + Seconds(*reached)};
            }
        }
        return {false, "unknown expectation"};
    }

    // Adds the watched elements to each call. The namespace has to be named, because inside the
    // class the plain name finds this method and hides the free function.
    bool Holds(const Condition& condition, const FrameRecord& frame) const {
        return simulator::Holds(condition, frame, _elements);
    }
    std::string Observed(const Condition& condition, const FrameRecord& frame) const {
        return simulator::Observed(condition, frame, _elements);
    }

    const std::vector<FrameRecord>& _frames;
    WatchedElements _elements;
};
}  // namespace

// Gives one result for each expectation, in the same order. The evaluator lives only within this
// call, so the run need not outlast it.
std::vector<ExpectationResult> EvaluateExpectations(const std::vector<Expectation>& expectations,
                                                    const RunRecord& run) {
    Evaluator evaluator(run);
    std::vector<ExpectationResult> results;
    for (const auto& expectation : expectations) results.push_back(evaluator.Evaluate(expectation));
    return results;
}
}  // namespace simulator
