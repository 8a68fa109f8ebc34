// The sweep page of sfats-sim (sweep.html): the heat map of the first two axes,
// the summary, and for a clicked cell the values of its points, with links to
// the report pages of the points kept because they failed.
const SfAtsSweep = (() => {
  "use strict";

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
    for (const child of children) node.append(child);
    return node;
  }

  function fixed(value, decimals) { return value === null || value === undefined ? "" : value.toFixed(decimals); }

  // The colour of a cell: grey when nothing ran, red shaded by the overrun when a point failed,
  // green shaded by the room left before the stop point otherwise.
  function colour(cell) {
    if (cell.points.length === cell.notRun) return "#bdbdbd";
    if (cell.failed > 0) {
      const depth = cell.margin !== null && cell.margin < 0 ? Math.min(1, -cell.margin / 100) : 0.3;
      const shade = Math.round((200 - 120 * depth) / 3);
      return `rgb(220,${shade},${shade})`;
    }
    const room = cell.margin === null ? 1 : Math.min(1, cell.margin / 300);
    const shade = Math.round(120 + 110 * room);
    return `rgb(${250 - shade},190,${250 - shade})`;
  }

  function cells(data) {
    const columns = data.x.values.length, rows = data.y ? data.y.values.length : 1;
    const grid = [];
    for (let i = 0; i < columns * rows; ++i) grid.push({ points: [], failed: 0, notRun: 0, margin: null });
    for (const point of data.points) {
      const cell = grid[point.y * columns + point.x];
      cell.points.push(point);
      if (point.result === "failed") cell.failed++;
      if (point.result === "not run") cell.notRun++;
      for (const stop of point.stops)
        if (stop && stop.margin !== null && (cell.margin === null || stop.margin < cell.margin)) cell.margin = stop.margin;
    }
    return { grid, columns, rows };
  }

  function detail(container, data, cell) {
    container.replaceChildren();
    const head = ["point", ...data.axes, "result", "highest km/h"];
    for (const name of data.stopNames)
      head.push(`${name} allowed km/h`, `${name} speed km/h`, `${name} braked`, `${name} stop margin m`,
                `${name} safe speed km/h`, `${name} pattern margin km/h`);
    head.push("failures", "run report");
    const table = element("table", { class: "list" }, element("tr", {}, ...head.map((text) => element("th", {}, text))));
    for (const point of cell.points) {
      const row = [String(point.n), ...point.axes, point.result, fixed(point.highest, 1)];
      for (const stop of point.stops) {
        if (!stop) { row.push("", "", "", "", "", ""); continue; }
        row.push(fixed(stop.allowed, 1), fixed(stop.speed, 1), stop.braked ? "yes" : "no",
                 fixed(stop.margin, 1) + (stop.predicted ? " (emergency brake at the beacon)" : ""),
                 fixed(stop.safe, 1), fixed(stop.patternMargin, 1));
      }
      row.push(point.error ? "not run: " + point.error : point.failures.join("; "));
      const tr = element("tr", { class: point.result === "passed" ? "" : "difference" }, ...row.map((text) => element("td", {}, text)));
      tr.append(element("td", {}, point.report ? element("a", { href: point.report, target: "_blank" }, "open") : ""));
      table.append(tr);
    }
    container.append(element("h2", {}, cell.title), element("div", { class: "scroll" }, table));
    const kept = cell.points.filter((point) => point.report);
    if (cell.points.length === 1 && kept.length === 1) window.open(kept[0].report, "_blank");
  }

  function showSweep(container, data) {
    const { grid, columns, rows } = cells(data);
    container.append(element("h1", {}, "SfAts sweep: " + data.file));
    for (const line of data.summary) container.append(element("p", { class: "facts" }, line));
    container.append(element("p", { class: "help" },
      "Each cell: the closest stop to the stop point in m (negative: overrun)" +
      (data.axes.length > 2 ? ", the worst over the further axes" : "") +
      ". Click a cell for its points; a failing point's run report opens from there."));
    const size = Math.max(14, Math.min(48, Math.floor(900 / columns)));
    const map = element("div", { id: "heatmap", style: `display:grid;grid-template-columns:auto repeat(${columns}, ${size}px);justify-content:start;gap:1px;align-items:center` });
    const details = element("div", { id: "cell" });
    for (let y = rows - 1; y >= 0; --y) {
      map.append(element("div", { style: "text-align:right;padding-right:6px;white-space:nowrap" }, data.y ? data.y.values[y] : ""));
      for (let x = 0; x < columns; ++x) {
        const cell = grid[y * columns + x];
        cell.title = data.x.name + " = " + data.x.values[x] + (data.y ? ", " + data.y.name + " = " + data.y.values[y] : "") +
          ": " + (cell.points.length - cell.failed - cell.notRun) + " passed, " + cell.failed + " failed, " + cell.notRun + " not run";
        const box = element("div", { class: "cell", title: cell.title, style: `background:${colour(cell)};height:${Math.max(14, Math.min(24, size))}px;cursor:pointer;font-size:9px;text-align:center;overflow:hidden` },
          size >= 30 && cell.margin !== null ? String(Math.round(cell.margin)) : "");
        box.addEventListener("click", () => detail(details, data, cell));
        map.append(box);
      }
    }
    map.append(element("div", {}));
    for (let x = 0; x < columns; ++x)
      map.append(element("div", { style: "font-size:9px;text-align:center;writing-mode:vertical-rl" }, data.x.values[x]));
    container.append(element("p", {}, (data.y ? data.y.name + " (up) over " : "") + data.x.name + " (across)"), map, details);
  }

  return { showSweep };
})();
SfAtsSweep.showSweep(document.getElementById("sweep"), JSON.parse(document.getElementById("sweep-data").textContent));
