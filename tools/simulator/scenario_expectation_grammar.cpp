/*
 * Turns one line of the [expect] section into an Expectation and appends it to the draft.
 * ReadExpectation drops filler words, moves a trailing "at end" to the front and then picks one of
 * two tables: movement forms, which are complete by themselves, or checked forms, after which
 * ReadCondition reads what must hold. The tables pair lead words with a small reader, and the
 * messages that list the choices are built from the same entries. The readers take words in order
 * from one shared Words object, so each must stop exactly where the next begins.
 */
#include <optional>

#include "tools/simulator/scenario_grammar.hpp"
#include "tools/simulator/scenario_phrases.hpp"

namespace simulator::scenario_text {
namespace {

// A sound instruction by name: stop, play, playlooping (or looping), continue.
std::optional<int32_t> SoundInstructionNamed(const std::string& word) {
    // An unknown name gives an empty result instead of an error, so that ReadCondition can go on
    // to try the word as a comparison such as "above 3".
    std::string lower = Lower(word);
    if (lower == "stop") return AtsSoundControlInstruction::Stop;
    if (lower == "play") return AtsSoundControlInstruction::Play;
    if (lower == "playlooping" || lower == "looping") return AtsSoundControlInstruction::PlayLooping;
    if (lower == "continue") return AtsSoundControlInstruction::Continue;
    return std::nullopt;
}

// ---- [expect]: what an expectation checks, "<subject> is <state>".

// How the state after the subject is written.
enum class StateForm {
    OnOff,          // "is on" / "is off"
    StoppedMoving,  // "is stopped" / "is moving"
    Speed,          // "is [below|above|at least|at most] <n> km/h"
    Number,         // "is [below|above|at least|at most] <n>"
    BrakeNotch,     // as Number, or "is emergency"
    Element,        // "<n> is on|off|<comparison>", a sound element also "is play" etc.
};

// Lead is matched against the words of the line and Shown is the text for messages; they differ
// where a number follows, as in "panel element <n>". State chooses how ReadCondition reads the
// rest.
struct SubjectEntry {
    const char* Lead;
    const char* Shown;
    Condition::Subject What;
    StateForm State;
};

// "train" maps to Stopped, so On means standing still there: "train is moving" gives Stopped with
// On false.
const std::vector<SubjectEntry> SubjectEntries = {
    {"emergency brake", "emergency brake", Condition::Subject::EmergencyBrake, StateForm::OnOff},
    {"white lamp", "white lamp", Condition::Subject::WhiteLamp, StateForm::OnOff},
    {"red lamp", "red lamp", Condition::Subject::RedLamp, StateForm::OnOff},
    {"bell", "bell", Condition::Subject::Bell, StateForm::OnOff},
    {"chime", "chime", Condition::Subject::Chime, StateForm::OnOff},
    {"train", "train", Condition::Subject::Stopped, StateForm::StoppedMoving},
    {"speed", "speed", Condition::Subject::Speed, StateForm::Speed},
    {"power", "power", Condition::Subject::Power, StateForm::Number},
    {"brake", "brake", Condition::Subject::Brake, StateForm::BrakeNotch},
    {"panel element", "panel element <n>", Condition::Subject::PanelElement, StateForm::Element},
    {"sound element", "sound element <n>", Condition::Subject::SoundElement, StateForm::Element},
};

// Reads an optional comparison and then its value. Without a comparison word the operator is
// Equal, so "power is 3" asks for exactly 3, while "power is at least 3" gives AtLeast and 3.
void ReadComparison(Words& words, Condition& condition, bool withSpeed) {
    using Compare = Condition::Compare;
    if (words.Accept("below"))
        condition.Op = Compare::Below;
    else if (words.Accept("above"))
        condition.Op = Compare::Above;
    else if (words.Accept("at")) {
        if (words.Accept("least"))
            condition.Op = Compare::AtLeast;
        else if (words.Accept("most"))
            condition.Op = Compare::AtMost;
        else
            words.Expected("'least' or 'most' after 'at'");
    } else
        condition.Op = Compare::Equal;
    // A speed is kept in km/h as written, since Value is taken and not Base(): "below 30 km/h"
    // stores 30. Other subjects take a whole number without a unit.
    if (withSpeed)
        condition.Value = words.QuantityOf({Unit::KilometresPerHour}, "a speed such as '30 km/h'").Value;
    else
        condition.Value = words.Integer("a whole number");
}

// Sets the fields that the subject's StateForm needs and leaves the others at their initial
// values, so a reader of the result must look at What, and for elements at ByValue, before using
// On or Value.
Condition ReadCondition(Words& words) {
    static const std::string expected = "what to check: " + ListOf(ShownOf(SubjectEntries, false), ", ", " or ");
    const SubjectEntry& subject = Match(words, SubjectEntries, expected);
    Condition condition;
    condition.What = subject.What;
    switch (subject.State) {
        case StateForm::OnOff:
            words.Expect("is", "'is on' or 'is off'");
            if (words.Accept("on"))
                condition.On = true;
            else if (words.Accept("off"))
                condition.On = false;
            else
                words.Expected("'on' or 'off'");
            break;
        case StateForm::StoppedMoving:
            words.Expect("is", "'is stopped' or 'is moving'");
            if (words.Accept("stopped"))
                condition.On = true;
            else if (words.Accept("moving"))
                condition.On = false;
            else
                words.Expected("'stopped' or 'moving'");
            break;
        case StateForm::BrakeNotch:
            // Both words are looked at before either is taken, because "brake is 3" begins the
            // same way and must still find its "is" below. "brake is emergency" becomes the same
            // condition as "emergency brake is on", not a notch comparison.
            if (words.Peek() == "is" && words.Peek(1) == "emergency") {
                words.Skip(2);
                condition.What = Condition::Subject::EmergencyBrake;
                condition.On = true;
                break;
            }
            [[fallthrough]];
        case StateForm::Speed:
        case StateForm::Number:
            words.Expect("is", "'is' and a value");
            ReadComparison(words, condition, subject.State == StateForm::Speed);
            break;
        case StateForm::Element: {
            bool sound = subject.What == Condition::Subject::SoundElement;
            condition.Element = ElementNumber(words);
            words.Expect("is", "'is' and a value");
            // "on" and "off" set On and leave ByValue alone; the other states set ByValue and a
            // number. "panel element 5 is at least 3" gives Element 5, ByValue true, AtLeast and
            // 3.
            if (words.Accept("on")) {
                condition.On = true;
            } else if (words.Accept("off")) {
                condition.On = false;
            } else if (sound && SoundInstructionNamed(words.Peek())) {
                condition.ByValue = true;
                condition.Value = *SoundInstructionNamed(words.Peek());
                // The word was recognised by peeking, so that any other word would still be there
                // for ReadComparison; it has to be taken now or ExpectEnd would find it left over.
                words.Next("");
            } else {
                condition.ByValue = true;
                ReadComparison(words, condition, false);
            }
            break;
        }
    }
    return condition;
}

// ---- [expect]: when an expectation holds. One entry per form.

struct ExpectationForm {
    const char* Lead;
    const char* Shown;
    // Sets Kind and the fields that go with it from the words after the lead. As a plain function
    // pointer it accepts lambdas without captures only.
    void (*Read)(Words& words, Expectation& expectation);
};

using When = Expectation::When;

// A time or a location that bounds a span.
Trigger Bound(Words& words, const std::string& example) {
    // Times are brought to seconds, so "500 ms" becomes 0.5 and can be compared with "12 s". The
    // example is a bare number because it serves both units: "12" is shown as '12 s' and as '120
    // m'.
    Quantity when = words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                                     "a time such as '" + example + " s' or a location such as '" + example + "0 m'");
    return when.IsTime() ? Trigger{Trigger::Kind::Time, when.Base()} : Trigger{Trigger::Kind::Location, when.Value};
}

double Location(Words& words, const char* example) {
    return words.QuantityOf({Unit::Metres}, std::string("a location such as '") + example + "'").Value;
}

double Time(Words& words, const char* example) {
    return words.QuantityOf({Unit::Seconds, Unit::Milliseconds}, std::string("a time such as '") + example + "'")
        .Base();
}

// "at" or "by" and a time or a location.
void AtOrBy(Words& words, Expectation& expectation, bool by) {
    // "at end" is an entry of its own in the table, so 'end' is suggested after "at" but not after
    // "by".
    Quantity when =
        words.QuantityOf({Unit::Seconds, Unit::Milliseconds, Unit::Metres},
                         "a time such as '12 s', a location such as '480 m'" + std::string(by ? "" : " or 'end'"));
    if (when.IsTime()) {
        expectation.Kind = by ? When::ByTime : When::AtTime;
        expectation.Time = when.Base();
    } else {
        expectation.Kind = by ? When::ByLocation : When::AtLocation;
        expectation.Location = when.Value;
    }
}

// Forms followed by what they check, in the order messages list them.
const std::vector<ExpectationForm> CheckedForms = {
    {"at", "'at <time|location>'", [](Words& w, Expectation& e) { AtOrBy(w, e, false); }},
    {"by", "'by <time|location>'", [](Words& w, Expectation& e) { AtOrBy(w, e, true); }},
    {"between", "'between <time|location> and <time|location>'",
     [](Words& w, Expectation& e) {
         e.Kind = When::Between;
         e.Begin = Bound(w, "12");
         w.Expect("and", "'and' and where the span ends");
         e.End = Bound(w, "30");
         // The order can be checked just when both bounds are times or both are locations.
         // "between 12 s and 480 m" depends on how the train runs and is accepted; equal bounds
         // pass too.
         if (e.Begin.Type == e.End.Type && e.End.Value < e.Begin.Value)
             Fail(w.Source(), "the span must not end before it begins");
     }},
    {"after", "'after <time|location>'",
     [](Words& w, Expectation& e) {
         e.Kind = When::After;
         e.Begin = Bound(w, "12");
     }},
    {"from", "'from <time> to <time>'",
     [](Words& w, Expectation& e) {
         // The two times go to Time and Until, not to the Begin and End of "between". "from 2 s to
         // 2 s" is accepted.
         e.Kind = When::During;
         e.Time = Time(w, "2 s");
         w.Expect("to", "'to' and a second time");
         e.Until = Time(w, "10 s");
         if (e.Until < e.Time) Fail(w.Source(), "the second time must not lie before the first");
     }},
    {"at end", "'at end'", [](Words&, Expectation& e) { e.Kind = When::AtEnd; }},
    {"always", "'always'", [](Words&, Expectation& e) { e.Kind = When::Always; }},
    {"never", "'never'", [](Words&, Expectation& e) { e.Kind = When::Never; }},
};

// Forms about the train's movement, checking nothing more; "train" may come first.
const std::vector<ExpectationForm> MovementForms = {
    {"stops before", "stops before",
     [](Words& w, Expectation& e) {
         e.Kind = When::StopsBefore;
         e.Location = Location(w, "480 m");
     }},
    {"stops between", "stops between",
     [](Words& w, Expectation& e) {
         // Until holds metres here but seconds for "from", so Kind must be known before Until is
         // used. Equal locations are refused, unlike equal times.
         e.Kind = When::StopsBetween;
         e.Location = Location(w, "450 m");
         w.Expect("and", "'and' and a second location");
         e.Until = Location(w, "480 m");
         if (e.Until <= e.Location) Fail(w.Source(), "the second location must lie beyond the first");
     }},
    {"passes", "passes",
     [](Words& w, Expectation& e) {
         e.Kind = When::Passes;
         e.Location = Location(w, "480 m");
     }},
};

// The words an expectation may carry for reading's sake: "the" anywhere, ":" and "," between the parts.
bool Filler(const std::string& word) { return Lower(word) == "the" || word == ":" || word == ","; }

}  // namespace

void ReadExpectation(const std::string& content, const SourceLine& source, ScenarioDraft& draft) {
    std::vector<std::string> kept;
    for (auto& word : Tokenize(content))
        if (!Filler(word)) kept.push_back(word);
    // "<condition> at end" reads as "at end <condition>".
    if (kept.size() >= 2 && Lower(kept[kept.size() - 2]) == "at" && Lower(kept.back()) == "end") {
        // This must happen before the test for "train" below. "the train is stopped at end"
        // becomes "at end train is stopped"; left as it was, its first word would select the
        // movement forms, which have no "is stopped".
        kept.pop_back();
        kept.pop_back();
        kept.insert(kept.begin(), {"at", "end"});
    }
    Words words(kept, source);
    Expectation expectation;
    expectation.Source = source;
    // Accept takes the word "train" away. A line that starts with "stops" or "passes" is
    // recognised by the first lead word instead, and that word stays in place for Match.
    bool movement = words.Accept("train");
    for (const auto& form : MovementForms) movement = movement || words.Peek() == LeadWords(form.Lead)[0][0];
    if (movement) {
        static const std::string expected = ListOf(ShownOf(MovementForms, true), ", ", " or ");
        Match(words, MovementForms, expected).Read(words, expectation);
    } else {
        static const std::string expected = "an expectation: " + ListOf(ShownOf(CheckedForms, false), ", ", ", ") +
                                            ", or 'train stops before|between …' / 'train passes …'";
        Match(words, CheckedForms, expected).Read(words, expectation);
        // Goes on where the form's reader stopped: for "at 12 s bell is on" the form has stored
        // AtTime and 12, and "bell is on" is left for the condition.
        expectation.Check = ReadCondition(words);
    }
    words.ExpectEnd();
    draft.Result.Expectations.push_back(std::move(expectation));
}

}  // namespace simulator::scenario_text
