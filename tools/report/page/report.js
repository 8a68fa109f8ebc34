"use strict";
// The report pages of sfats-sim: the pieces (decoders of the compact series,
// plots over time and location, strips, the range selector, the event list,
// the cursor readout) and the views built from them. The tools embed this file
// into every page together with the plotting library (uPlot) and the page's
// data; tools/report/report_page.cpp writes the page, and the data's form is
// the one of tools/simulator/run_report.cpp.
const SfAtsReport = (() => {
  const AxisWidth = 150;  // px left of every plot, so that the plots over time line up
  const LaneHeight = 18;
  const SoundNames = { "-10000": "Stop", "0": "Play", "1": "PlayLooping", "2": "Continue" };
  const GroupColours = {
    lamps: "#d62728", sounds: "#ff7f0e", handles: "#2ca02c", driver: "#17becf",
    keys: "#444444", lines: "#8c564b", elements: "#9467bd", line: "#7f7f7f",
  };
  const state = { firstPaintMs: null, plots: {} };

  // ---- Decoding (tools/report/series_encoding.hpp) ----

  // The whole numbers of a comma-separated text, "d*n" standing for n copies of d.
  function tokens(text) {
    const out = [];
    if (!text) return out;
    for (const token of text.split(",")) {
      const star = token.indexOf("*");
      if (star < 0) { out.push(+token); continue; }
      const value = +token.slice(0, star), count = +token.slice(star + 1);
      for (let i = 0; i < count; i++) out.push(value);
    }
    return out;
  }

  // A sampled series: differences of the given order of the values times scale.
  function decodeSampled(text, order, scale) {
    const values = Float64Array.from(tokens(text));
    for (let k = 0; k < order; k++) for (let i = 1; i < values.length; i++) values[i] += values[i - 1];
    if (scale !== 1) for (let i = 0; i < values.length; i++) values[i] /= scale;
    return values;
  }

  // A step series: frames where it changes and the values from there on.
  function decodeChanges(text) {
    const pairs = tokens(text);
    const at = new Int32Array(pairs.length / 2), values = new Float64Array(pairs.length / 2);
    let frame = 0;
    for (let i = 0; i < pairs.length; i += 2) {
      frame += pairs[i];
      at[i / 2] = frame;
      values[i / 2] = pairs[i + 1];
    }
    return { at, values };
  }

  // The value of a step series at a frame.
  function valueAt(changes, frame) {
    let low = 0, high = changes.at.length - 1;
    if (high < 0) return 0;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (changes.at[middle] <= frame) low = middle; else high = middle - 1;
    }
    return changes.values[low];
  }

  // The index of the value nearest to x in an ascending array.
  function nearestIndex(sorted, x) {
    let low = 0, high = sorted.length - 1;
    if (high < 0) return -1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (sorted[middle] < x) low = middle + 1; else high = middle;
    }
    if (low > 0 && Math.abs(sorted[low - 1] - x) <= Math.abs(sorted[low] - x)) low--;
    return low;
  }

  // ---- Page building ----

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) {
      if (key === "class") node.className = value;
      else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
      else node.setAttribute(key, value);
    }
    for (const child of children) if (child != null) node.append(child);
    return node;
  }

  const fixed = (value, decimals) => (value == null || Number.isNaN(value) ? "–" : value.toFixed(decimals));

  function banner(kind, text, id) { return element("div", id ? { class: "banner " + kind, id } : { class: "banner " + kind }, text); }

  // A titled section with a body.
  function section(title, ...children) {
    return element("section", {}, element("h2", {}, title), ...children);
  }

  // ---- The shared view: the x range of every plot over time ----

  function createSync(fullMin, fullMax) {
    const members = [];
    let busy = false;
    const sync = {
      min: fullMin, max: fullMax, fullMin, fullMax, listeners: [],
      add(plot) { members.push(plot); },
      set(min, max, source) {
        if (busy) return;
        if (!(max > min)) return;
        const width = Math.min(max - min, fullMax - fullMin || 1);
        min = Math.max(fullMin, Math.min(min, fullMax - width));
        max = min + width;
        sync.min = min; sync.max = max;
        busy = true;
        try {
          for (const plot of members) {
            if (plot === source) continue;
            plot.setScale("x", { min, max });
          }
        } finally { busy = false; }
        for (const listener of sync.listeners) listener(min, max);
      },
      // Centres the view on x, keeping its width, or a closer one when the whole run shows.
      centre(x) {
        let width = sync.max - sync.min;
        const full = fullMax - fullMin;
        if (width >= full * 0.999) width = Math.min(60, full / 10);
        sync.set(x - width / 2, x + width / 2, null);
      },
      reset() { sync.set(fullMin, fullMax, null); },
    };
    return sync;
  }

  // Wheel: zoom around the pointer; with Shift, or sideways, pan.
  function wheelZoom(sync) {
    return {
      hooks: {
        ready: (u) => {
          u.over.addEventListener("wheel", (event) => {
            event.preventDefault();
            const { min, max } = u.scales.x;
            const rect = u.over.getBoundingClientRect();
            const at = u.posToVal(event.clientX - rect.left, "x");
            let from, to;
            if (event.shiftKey || Math.abs(event.deltaX) > Math.abs(event.deltaY)) {
              const shift = (max - min) * 0.1 * Math.sign(event.deltaX || event.deltaY);
              from = min + shift; to = max + shift;
            } else {
              const factor = event.deltaY < 0 ? 0.8 : 1.25;
              from = at - (at - min) * factor; to = at + (max - at) * factor;
            }
            if (sync) sync.set(from, to, null);
            else u.setScale("x", { min: from, max: to });
          }, { passive: false });
        },
      },
    };
  }

  function plotWidth(container) { return Math.max(400, (container.clientWidth || 1000) - 10); }

  // ---- Marks drawn on the plots: beacons, checks, differing stretches ----

  // A vertical line at x with a label beside it in the first of the label rows
  // that has room for it (rows: the right end of each row's last label); no
  // label where none has.
  function drawVertical(u, x, colour, dash, label, rows, firstRow = 0, lastRow = rows.length - 1) {
    const ctx = u.ctx, { top, height } = u.bbox, px = Math.round(u.valToPos(x, "x", true));
    if (px < u.bbox.left || px > u.bbox.left + u.bbox.width) return;
    let row = -1;
    if (label) {
      ctx.font = `${10 * uPlot.pxRatio}px sans-serif`;
      const width = ctx.measureText(label).width + 6 * uPlot.pxRatio;
      for (let r = firstRow; r <= lastRow && row < 0; r++) if (rows[r] <= px) row = r;
      if (row >= 0) rows[row] = px + width;
    }
    ctx.save();
    ctx.strokeStyle = colour;
    ctx.lineWidth = uPlot.pxRatio;
    ctx.setLineDash(dash.map((d) => d * uPlot.pxRatio));
    ctx.beginPath(); ctx.moveTo(px, top); ctx.lineTo(px, top + height); ctx.stroke();
    if (row >= 0) {
      ctx.setLineDash([]);
      ctx.fillStyle = colour;
      ctx.textAlign = "left"; ctx.textBaseline = "alphabetic";
      ctx.font = `${10 * uPlot.pxRatio}px sans-serif`;
      ctx.fillText(label, px + 3 * uPlot.pxRatio, top + (11 + 11 * row) * uPlot.pxRatio);
    }
    ctx.restore();
  }

  function drawBand(u, from, to, colour) {
    const ctx = u.ctx, { top, height, left, width } = u.bbox;
    let x0 = u.valToPos(from, "x", true), x1 = u.valToPos(to, "x", true);
    if (x1 < left || x0 > left + width) return;
    x0 = Math.max(x0, left); x1 = Math.min(Math.max(x1, x0 + uPlot.pxRatio), left + width);
    ctx.save(); ctx.fillStyle = colour; ctx.fillRect(x0, top, x1 - x0, height); ctx.restore();
  }

  function drawCheck(u, x, limit, reached, label) {
    const ctx = u.ctx, r = uPlot.pxRatio;
    const px = u.valToPos(x, "x", true), py = u.valToPos(limit, "y", true);
    if (px < u.bbox.left || px > u.bbox.left + u.bbox.width) return;
    ctx.save();
    ctx.strokeStyle = ctx.fillStyle = reached ? "#c00000" : "#2a8a2a";
    ctx.lineWidth = 2 * r;
    ctx.beginPath(); ctx.moveTo(px - 8 * r, py); ctx.lineTo(px + 8 * r, py); ctx.stroke();
    ctx.beginPath(); ctx.arc(px, py, 3 * r, 0, 2 * Math.PI); ctx.fill();
    ctx.font = `${10 * r}px sans-serif`;
    ctx.textAlign = "left"; ctx.textBaseline = "alphabetic";
    ctx.fillText(label, px + 10 * r, py - 3 * r);
    ctx.restore();
  }

  // Marks of a run on a plot; position gives a mark's x (time or location).
  // Without labels, the beacons are lines only (the strips).
  function marksPlugin(run, position, labels = true) {
    return {
      hooks: {
        draw: (u) => {
          const rows = [-Infinity, -Infinity, -Infinity, -Infinity];
          if (run.replay) {
            for (const stretch of run.replay.stretches)
              drawBand(u, position.frame(stretch.from - 1), position.frame(stretch.to - 1), "rgba(220,0,0,0.13)");
            const first = run.replay.first;
            if (first && first.frame >= 1)
              drawVertical(u, position.frame(first.frame - 1), "#d00000", [], labels ? "first difference: frame " + first.frame : "",
                rows, 3, 3);
          }
          for (const beacon of run.beacons) {
            const label = `${beacon.type}${beacon.kinds ? " " + beacon.kinds : ""}` +
              (beacon.distance ? ` d=${beacon.distance} m` : "") + (beacon.optional ? ` o=${beacon.optional}` : "");
            drawVertical(u, position.beacon(beacon), "#555", [3, 3], labels ? label : "", rows, 0, 2);
          }
          for (const check of run.checks)
            drawCheck(u, position.check(check), check.limit, check.reached,
              `${check.kind} ${fixed(check.limit, 1)} km/h: ${check.reached ? "reached" : "below"}`);
        },
      },
    };
  }

  // ---- The run's model, decoded from the page's data ----

  function buildRun(data) {
    const n = data.frames;
    const run = Object.assign({}, data);
    run.time = decodeSampled(data.time, 1, 1000);
    run.location = decodeSampled(data.location, 2, 100);
    run.speed = decodeSampled(data.speed, 1, 100);
    run.absSpeed = run.speed.map(Math.abs);
    run.strips = data.strips.map((strip) => ({
      name: strip.name, group: strip.group, sound: !!strip.sound,
      changes: decodeChanges(strip.changes),
      recorded: strip.recorded != null ? decodeChanges(strip.recorded) : null,
    }));
    // The speed a stop pattern allows, from its check until the train passes the stop point or stands.
    run.allowed = new Array(n).fill(null);
    for (const check of data.checks) {
      if (!check.curve) continue;
      const xs = [], vs = [];
      for (let i = 0; i < check.curve.length; i += 2) { xs.push(check.curve[i]); vs.push(check.curve[i + 1]); }
      let frame = nearestIndex(run.time, check.t / 1000);
      for (; frame >= 0 && frame < n; frame++) {
        const x = run.location[frame];
        if (x > check.stopPoint) break;
        if (frame > 0 && run.speed[frame] === 0 && run.time[frame] > check.t / 1000) break;
        const k = Math.max(0, Math.min(xs.length - 1, nearestIndex(xs, x)));
        run.allowed[frame] = vs[k];
      }
    }
    run.frameAt = (t) => nearestIndex(run.time, t);
    return run;
  }

  function stripText(strip, value) {
    return strip.sound ? (SoundNames[String(value)] || String(value)) : String(value);
  }

  // ---- The pieces ----

  // The speed axis: from 0 to above the highest speed and every limit checked.
  function speedRange(run) {
    const limits = run.checks.reduce((top, check) => Math.max(top, check.limit), 0);
    return (u, min, max) => [0, Math.max(10, Math.ceil((Math.max(max, limits) * 1.1) / 10) * 10)];
  }

  // Speed over time: the speed, the allowed speed of stop patterns, beacons and checks.
  function speedOverTime(container, run, sync, onCursor) {
    const host = element("div", { class: "plot", id: "speed-time" });
    container.append(host);
    const series = [
      { label: "time (s)", value: (u, v) => fixed(v, 2) },
      { label: "speed (km/h)", stroke: "#1f5fbf", width: 1.5, points: { show: false }, value: (u, v) => fixed(v, 1) },
      { label: "allowed by stop pattern (km/h)", stroke: "#c07000", width: 1.5, dash: [6, 3], points: { show: false },
        spanGaps: false, value: (u, v) => fixed(v, 1) },
    ];
    const position = {
      frame: (i) => run.time[i], beacon: (b) => b.t / 1000, check: (c) => c.t / 1000,
    };
    const u = new uPlot({
      width: plotWidth(container), height: 300, series,
      scales: { x: { time: false }, y: { range: speedRange(run) } },
      axes: [{ label: "time (s)" }, { label: "speed (km/h)", size: AxisWidth }],
      cursor: { sync: { key: "time" }, drag: { x: true, y: false } },
      hooks: {
        setScale: [(u, key) => { if (key === "x") sync.set(u.scales.x.min, u.scales.x.max, u); }],
        setCursor: [(u) => { if (u.cursor.idx != null) onCursor(u.cursor.idx); }],
      },
      plugins: [marksPlugin(run, position), wheelZoom(sync)],
    }, [run.time, run.absSpeed, run.allowed], host);
    sync.add(u);
    return u;
  }

  // Speed over location, forward progress only (a location the train has already passed is left out).
  function speedOverLocation(container, run, onCursor) {
    const host = element("div", { class: "plot", id: "speed-location" });
    container.append(host);
    const frames = [];
    let reached = -Infinity;
    for (let i = 0; i < run.frames; i++)
      if (run.location[i] > reached || i === 0) { frames.push(i); reached = run.location[i]; }
    const x = Float64Array.from(frames, (i) => run.location[i]);
    const speed = Float64Array.from(frames, (i) => run.absSpeed[i]);
    const allowed = frames.map((i) => run.allowed[i]);
    const frameAt = (location) => {
      const k = nearestIndex(x, location);
      return k < 0 ? 0 : frames[k];
    };
    const position = {
      frame: (i) => run.location[i], beacon: (b) => b.location, check: (c) => c.location,
    };
    const fullMin = x.length ? x[0] : 0, fullMax = x.length ? Math.max(x[x.length - 1], fullMin + 1) : 1;
    const localSync = createSync(fullMin, fullMax);
    const u = new uPlot({
      width: plotWidth(container), height: 260,
      series: [
        { label: "location (m)", value: (u, v) => fixed(v, 1) },
        { label: "speed (km/h)", stroke: "#1f5fbf", width: 1.5, points: { show: false }, value: (u, v) => fixed(v, 1) },
        { label: "allowed by stop pattern (km/h)", stroke: "#c07000", width: 1.5, dash: [6, 3], points: { show: false },
          spanGaps: false, value: (u, v) => fixed(v, 1) },
      ],
      scales: { x: { time: false }, y: { range: speedRange(run) } },
      axes: [{ label: "location (m)" }, { label: "speed (km/h)", size: AxisWidth }],
      cursor: { drag: { x: true, y: false } },
      hooks: {
        setScale: [(u, key) => { if (key === "x") localSync.set(u.scales.x.min, u.scales.x.max, u); }],
        setCursor: [(u) => { if (u.cursor.idx != null) onCursor(frames[u.cursor.idx]); }],
      },
      plugins: [marksPlugin(run, position), wheelZoom(localSync)],
    }, [x, speed, allowed], host);
    localSync.add(u);
    u.frameAt = frameAt;
    u.sync = localSync;
    return u;
  }

  // Strips: every step series in its own lane, the recorded one of a replay dashed in the same lane.
  function strips(container, run, sync, onCursor) {
    const host = element("div", { class: "plot", id: "strips" });
    container.append(host);
    const lanes = run.strips.length;
    // The frames where any strip changes, and the first and the last frame.
    const marks = new Set([0, Math.max(0, run.frames - 1)]);
    for (const strip of run.strips) {
      strip.changes.at.forEach((f) => marks.add(f));
      if (strip.recorded) strip.recorded.at.forEach((f) => marks.add(f));
    }
    const at = Int32Array.from([...marks].sort((a, b) => a - b));
    const x = Float64Array.from(at, (f) => run.time[f]);
    const data = [x], series = [{ label: "time (s)" }];
    const centres = [], names = [];
    run.strips.forEach((strip, i) => {
      const base = lanes - 1 - i;
      centres.push(base + 0.5); names.push(strip.name);
      // 0 is always a level, so that a value held from the first frame to the last (the emergency brake of
      // a failed Load, the reverser left forward) stands raised above it, not where "off" is drawn.
      const levels = new Set([0, ...strip.changes.values]);
      if (strip.recorded) strip.recorded.values.forEach((v) => levels.add(v));
      const sorted = [...levels].sort((a, b) => a - b);
      const rank = new Map(sorted.map((v, k) => [v, sorted.length > 1 ? k / (sorted.length - 1) : 0]));
      const lane = (v) => base + 0.1 + 0.8 * rank.get(v);
      const colour = GroupColours[strip.group] || "#333";
      data.push(Float64Array.from(at, (f) => lane(valueAt(strip.changes, f))));
      series.push({
        label: strip.name, stroke: colour, width: 1.5, fill: colour + "40", fillTo: () => base + 0.1,
        paths: uPlot.paths.stepped({ align: 1 }), points: { show: false },
      });
      if (strip.recorded) {
        data.push(Float64Array.from(at, (f) => lane(valueAt(strip.recorded, f))));
        series.push({
          label: strip.name + " (recorded)", stroke: "#000000", width: 1.2, dash: [4, 3],
          paths: uPlot.paths.stepped({ align: 1 }), points: { show: false },
        });
      }
    });
    const position = { frame: (i) => run.time[i], beacon: (b) => b.t / 1000, check: () => NaN };
    const marksOnly = { beacons: run.beacons, checks: [], replay: run.replay };
    const u = new uPlot({
      width: plotWidth(container), height: lanes * LaneHeight + 50, series,
      legend: { show: false },
      scales: { x: { time: false }, y: { range: [0, lanes] } },
      axes: [
        { label: "time (s)" },
        { size: AxisWidth, label: " ", splits: () => centres, values: () => names, grid: { show: false }, ticks: { show: false } },
      ],
      cursor: { sync: { key: "time" }, drag: { x: true, y: false }, points: { show: false } },
      hooks: {
        setScale: [(u, key) => { if (key === "x") sync.set(u.scales.x.min, u.scales.x.max, u); }],
        setCursor: [(u) => {
          if (u.cursor.left == null || u.cursor.left < 0) return;
          onCursor(run.frameAt(u.posToVal(u.cursor.left, "x")));
        }],
      },
      plugins: [marksPlugin(marksOnly, position, false), wheelZoom(sync)],
    }, data, host);
    sync.add(u);
    return u;
  }

  // The range selector: the whole run's speed, the view's window on it. Drag
  // inside the window to move it, outside it to choose another.
  function rangeSelector(container, run, sync) {
    const host = element("div", { class: "plot overview", id: "overview" });
    container.append(host);
    // At most some 2000 points: the highest speed of each bucket of frames.
    const buckets = Math.min(run.frames, 2000), x = new Float64Array(buckets), y = new Float64Array(buckets);
    for (let b = 0; b < buckets; b++) {
      const from = Math.floor((b * run.frames) / buckets), to = Math.floor(((b + 1) * run.frames) / buckets);
      let top = 0;
      for (let i = from; i < to; i++) top = Math.max(top, run.absSpeed[i]);
      x[b] = run.time[from]; y[b] = top;
    }
    if (buckets) x[buckets - 1] = run.time[run.frames - 1];
    const u = new uPlot({
      width: plotWidth(container), height: 90,
      series: [{}, { stroke: "#1f5fbf", fill: "#1f5fbf22", points: { show: false } }],
      legend: { show: false },
      scales: { x: { time: false, range: [sync.fullMin, sync.fullMax] }, y: { range: (u, min, max) => [0, Math.max(10, max)] } },
      axes: [{ size: 30 }, { size: AxisWidth, values: () => [], ticks: { show: false }, grid: { show: false }, label: "whole run" }],
      cursor: { drag: { x: true, y: false, setScale: false }, points: { show: false }, y: false },
      hooks: {
        setSelect: [(u) => {
          if (u.select.width < 2) return;
          sync.set(u.posToVal(u.select.left, "x"), u.posToVal(u.select.left + u.select.width, "x"), null);
          u.setSelect({ left: 0, width: 0, top: 0, height: 0 }, false);
        }],
        draw: [(u) => {
          const ctx = u.ctx, { top, height, left, width } = u.bbox;
          const x0 = u.valToPos(sync.min, "x", true), x1 = u.valToPos(sync.max, "x", true);
          ctx.save();
          ctx.fillStyle = "rgba(0,0,0,0.18)";
          ctx.fillRect(left, top, Math.max(0, x0 - left), height);
          ctx.fillRect(x1, top, Math.max(0, left + width - x1), height);
          ctx.strokeStyle = "#333"; ctx.lineWidth = uPlot.pxRatio;
          ctx.strokeRect(x0, top, Math.max(x1 - x0, uPlot.pxRatio), height);
          ctx.restore();
        }],
      },
    }, [x, y], host);
    sync.listeners.push(() => u.redraw(false, false));
    // Moving the window: a drag that starts inside it.
    host.addEventListener("mousedown", (event) => {
      const rect = u.over.getBoundingClientRect();
      const at = u.posToVal(event.clientX - rect.left, "x");
      if (at < sync.min || at > sync.max || sync.max - sync.min >= sync.fullMax - sync.fullMin) return;
      event.stopPropagation(); event.preventDefault();
      const start = at, min = sync.min, max = sync.max;
      const move = (e) => {
        const shift = u.posToVal(e.clientX - rect.left, "x") - start;
        sync.set(min + shift, max + shift, null);
      };
      const up = () => { window.removeEventListener("mousemove", move); window.removeEventListener("mouseup", up); };
      window.addEventListener("mousemove", move); window.addEventListener("mouseup", up);
    }, true);
    return u;
  }

  // The values of one frame: time, location, speeds and every strip.
  function readout(container, run) {
    const table = element("table", { class: "readout", id: "readout" });
    const cells = new Map();
    const row = (name) => {
      const value = element("td", { "data-name": name });
      table.append(element("tr", {}, element("th", {}, name), value));
      cells.set(name, value);
    };
    ["frame", "time (s)", "location (m)", "speed (km/h)", "allowed (km/h)"].forEach(row);
    run.strips.forEach((strip) => row(strip.name));
    container.append(table);
    let shown = -1;
    const show = (frame) => {
      if (frame == null || frame < 0 || frame >= run.frames || frame === shown) return;
      shown = frame;
      cells.get("frame").textContent = String(frame + 1);
      cells.get("time (s)").textContent = fixed(run.time[frame], 3);
      cells.get("location (m)").textContent = fixed(run.location[frame], 2);
      cells.get("speed (km/h)").textContent = fixed(run.speed[frame], 2);
      cells.get("allowed (km/h)").textContent = fixed(run.allowed[frame], 1);
      for (const strip of run.strips) {
        const now = valueAt(strip.changes, frame), cell = cells.get(strip.name);
        let text = stripText(strip, now);
        let differs = false;
        if (strip.recorded) {
          const recorded = valueAt(strip.recorded, frame);
          differs = recorded !== now;
          text += differs ? `  (recorded ${stripText(strip, recorded)})` : "";
        }
        cell.textContent = text;
        cell.classList.toggle("differs", differs);
      }
      state.cursorFrame = frame;
    };
    return { show, element: table };
  }

  // A list of rows that centre the plots on their time when clicked.
  function clickableList(container, id, rows, onPick) {
    const table = element("table", { class: "list", id });
    table.append(element("tr", {}, ...rows.header.map((h) => element("th", {}, h))));
    rows.items.forEach((item, i) => {
      const tr = element("tr", { class: "pick " + (item.kind || ""), "data-index": String(i), onclick: () => onPick(item) },
        ...item.cells.map((c) => element("td", {}, c)));
      table.append(tr);
    });
    container.append(element("div", { class: "scroll" }, table));
    return table;
  }

  function eventList(container, run, onPick) {
    return clickableList(container, "events", {
      header: ["time (s)", "location (m)", "speed (km/h)", "event"],
      items: run.events.map((e) => ({
        t: e.t / 1000, location: e.location, kind: e.kind,
        cells: [fixed(e.t / 1000, 3), fixed(e.location, 1), fixed(e.speed, 1), e.text],
      })),
    }, onPick);
  }

  // ---- The view of a run or a replay ----

  function header(container, run) {
    const lines = [];
    lines.push(element("h1", {}, (run.kind === "replay" ? "Replay: " : "Run: ") + run.source.split("/").pop()));
    if (run.title) lines.push(element("p", { class: "title" }, run.title));
    const duration = run.frames ? run.time[run.frames - 1] - run.time[0] : 0;
    const distance = run.frames ? run.location[run.frames - 1] - run.location[0] : 0;
    lines.push(element("p", { class: "facts" },
      `${run.kind === "replay" ? "Recording" : "Scenario"} ${run.source} · module ${run.module} · ${run.vehicle.brakeNotches} brake notches (emergency ${run.vehicle.emergency}), ` +
      `${run.vehicle.powerNotches} power notches · ${run.frames} frames` +
      (run.frames ? ` · ${fixed(duration, 1)} s · ${fixed(distance, 1)} m` : "") +
      (run.stepMs ? ` · frame step ${run.stepMs} ms` : "")));
    container.append(...lines);
    if (run.loadError)
      container.append(banner("error", `Load failed: ${run.loadError}. The module is in its fail-safe state: every ` +
        `frame returns the emergency brake (${run.vehicle.emergency}) with no traction.`, "load-error"));
    for (const finding of run.findings)
      if (finding.text !== run.loadError) container.append(banner(finding.level, finding.text));
    for (const note of run.notes) container.append(banner("warning note", "Note: " + note));
    if (run.replay) {
      const r = run.replay, first = r.first;
      container.append(first
        ? banner("error", `First difference: frame ${first.frame} at ${fixed(first.t / 1000, 3)} s, ` +
          `${fixed(first.location, 2)} m: ${first.output} recorded ${first.recorded}, now ${first.now}. ` +
          `Differing frames: ${r.differingFrames} of ${r.frames}.` +
          (r.otherDifferences ? ` Differing GetPluginVersion results: ${r.otherDifferences}.` : ""), "replay-result")
        : banner("ok", `Equal: all ${r.frames} frames give the recorded results.`, "replay-result"));
    }
    if (!run.frames) container.append(banner("warning", "The run has no frames: there is nothing to plot.", "no-frames"));
  }

  function expectationList(container, run) {
    if (run.kind !== "run") return;
    if (!run.expectations.length) {
      container.append(section("Expectations", element("p", {}, "None: the scenario has no [expect] section.")));
      return;
    }
    const list = element("ul", { class: "expectations" });
    for (const e of run.expectations)
      list.append(element("li", { class: e.passed ? "ok" : "failed" },
        `${e.passed ? "ok" : "FAILED"} line ${e.line}: ${e.text}${e.detail ? " (" + e.detail + ")" : ""}`));
    const met = run.expectations.filter((e) => e.passed).length;
    container.append(section(`Expectations: ${met} of ${run.expectations.length} met`, list));
  }

  function showRun(container, data) {
    const run = buildRun(data);
    state.run = run;
    header(container, run);
    if (run.frames > 0) {
      const fullMin = run.time[0], fullMax = Math.max(run.time[run.frames - 1], run.time[0] + 0.001);
      const sync = createSync(fullMin, fullMax);
      state.sync = sync;
      const layout = element("div", { class: "layout" });
      const plots = element("div", { class: "plots" }), side = element("div", { class: "side" });
      layout.append(plots, side);
      container.append(layout);
      side.append(element("h2", {}, "At the cursor"));
      const values = readout(side, run);
      plots.append(element("h2", {}, "Over time"),
        element("p", { class: "help" }, "Drag to zoom, wheel to zoom around the pointer (Shift: move), " +
          "double-click for the whole run; the strip below the title shows the whole run: drag its window to move it."));
      state.plots.overview = rangeSelector(plots, run, sync);
      state.plots.speedTime = speedOverTime(plots, run, sync, values.show);
      state.plots.strips = strips(plots, run, sync, values.show);
      plots.append(element("h2", {}, "Over location"));
      state.plots.speedLocation = speedOverLocation(plots, run, values.show);
      const pick = (item) => {
        sync.centre(item.t);
        const location = state.plots.speedLocation;
        location.sync.centre(item.location);
        values.show(run.frameAt(item.t));
      };
      state.pick = pick;
      if (run.replay) {
        const r = run.replay;
        const items = r.outputs.map((o) => ({
          t: o.first.t / 1000, location: o.first.location, kind: "difference",
          cells: [o.output, String(o.first.frame), fixed(o.first.t / 1000, 3), fixed(o.first.location, 1),
            `${o.first.recorded} recorded, ${o.first.now} now`, String(o.frames), String(o.stretches)],
        }));
        const body = element("div", {});
        if (!items.length) body.append(element("p", {}, "No result differs from the recording."));
        else clickableList(body, "differences", {
          header: ["output", "first frame", "time (s)", "location (m)", "first difference", "frames", "stretches"], items,
        }, pick);
        if (r.stretchesLeftOut) body.append(element("p", {}, `The plots mark the first ${r.stretches.length} stretches of ` +
          `differing frames; ${r.stretchesLeftOut} more are not marked.`));
        container.append(section("Differences from the recording", body));
      }
      container.append(section("Timeline"));
      eventList(container.lastChild, run, pick);
      values.show(0);
      window.addEventListener("resize", () => {
        for (const plot of Object.values(state.plots)) plot.setSize({ width: plotWidth(plots), height: plot.height });
      });
    } else {
      container.append(section("Timeline"));
      eventList(container.lastChild, run, () => {});
    }
    expectationList(container, run);
    // The plots draw once the running script is done; then the page is ready.
    setTimeout(() => {
      state.firstPaintMs = performance.now();
      document.body.setAttribute("data-ready", "1");
    }, 0);
  }

  // Redraw time of a zoom of the plots over time, for the benchmarks: sets the
  // view and resolves with the milliseconds until every plot has drawn.
  function measureZoom(min, max) {
    const started = performance.now();
    state.sync.set(min, max, null);
    return new Promise((resolve) => setTimeout(() => resolve(performance.now() - started), 0));
  }

  return {
    // Pieces, for other views (and the pages of other tools) to build on.
    tokens, decodeSampled, decodeChanges, valueAt, nearestIndex, element, section, banner, fixed,
    createSync, wheelZoom, marksPlugin, buildRun, speedOverTime, speedOverLocation, strips, rangeSelector,
    readout, clickableList, eventList, header,
    // Views.
    showRun,
    // What the page shows, for tests and benchmarks.
    state, measureZoom,
  };
})();
