"use strict";
// The report page at three lengths of drive (1 minute, 1 hour, 10 hours of
// frames every 20 ms): its size, the time from opening it to the drawn plots
// and the redraw of a zoom, in headless Chromium (Debian's, found on PATH).
//
//   node benchmarks/report/report_page_benchmark.js --sim <sfats-sim> --module <SfAts module>
//        --examples <examples/scenarios> --out <folder> [--quick]
//
// Times are the median of five openings of the page, and of ten zooms (to a
// tenth of the run at ten places, then back to the whole run) in each opening.
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const root = path.resolve(__dirname, "..", "..");
const { chromium } = require(path.join(root, "node_modules", "playwright-core"));
const { longDriveScenario } = require(path.join(root, "tests", "browser", "long_drive.js"));

const options = {};
for (let i = 2; i < process.argv.length; i++) {
  if (process.argv[i] === "--quick") options.quick = true;
  else options[process.argv[i].slice(2)] = process.argv[++i];
}
const openings = options.quick ? 1 : 5;
const lengths = options.quick ? [["1 minute", 60], ["1 hour", 3600]] : [["1 minute", 60], ["1 hour", 3600], ["10 hours", 36000]];

function chromiumPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter))
    for (const name of ["chromium", "chromium-browser"])
      if (fs.existsSync(path.join(dir, name))) return path.join(dir, name);
  throw new Error("no chromium on PATH: run scripts/setup");
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

function page(name, seconds) {
  const folder = path.join(options.out, name.replace(" ", "_"));
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "drive.scenario"), longDriveScenario(seconds));
  for (const file of ["PluginParameters.txt", "stop_pattern.csv"])
    fs.copyFileSync(path.join(options.examples, file), path.join(folder, file));
  const run = spawnSync(options.sim, ["run", path.join(folder, "drive.scenario"), "--module", options.module, "--out",
    path.join(folder, "out"), "--quiet"], { encoding: "utf8", maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(`sfats-sim run: exit ${run.status}\n${run.stdout}${run.stderr}`);
  return path.join(folder, "out", "report.html");
}

(async () => {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  const rows = [];
  for (const [name, seconds] of lengths) {
    const file = page(name, seconds);
    const bytes = fs.statSync(file).size;
    const paints = [], zooms = [], whole = [];
    for (let i = 0; i < openings; i++) {
      const tab = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
      await tab.goto("file://" + path.resolve(file));
      await tab.waitForSelector("body[data-ready]", { timeout: 120000 });
      paints.push(await tab.evaluate(() => SfAtsReport.state.firstPaintMs));
      const times = await tab.evaluate(async () => {
        const sync = SfAtsReport.state.sync, full = sync.fullMax - sync.fullMin, out = { zoom: [], whole: [] };
        for (let k = 0; k < 10; k++) {
          const from = sync.fullMin + (full * k) / 10;
          out.zoom.push(await SfAtsReport.measureZoom(from, from + full / 10));
          out.whole.push(await SfAtsReport.measureZoom(sync.fullMin, sync.fullMax));
        }
        return out;
      });
      zooms.push(...times.zoom);
      whole.push(...times.whole);
      await tab.close();
    }
    rows.push({ name, frames: seconds * 50 + 1, bytes, perHour: bytes / (seconds / 3600), paint: median(paints),
      zoom: median(zooms), whole: median(whole) });
  }
  await browser.close();
  console.log("Report page in headless Chromium (median of " + openings + " openings; zoom: to a tenth of the run and back)");
  console.log(`  ${"drive".padEnd(10)}${"frames".padStart(10)}${"page".padStart(11)}${"per hour".padStart(11)}` +
    `${"drawn after".padStart(13)}${"zoom in".padStart(10)}${"whole run".padStart(11)}`);
  for (const r of rows)
    console.log(`  ${r.name.padEnd(10)}${String(r.frames).padStart(10)}${((r.bytes / 1e6).toFixed(2) + " MB").padStart(11)}` +
      `${((r.perHour / 1e6).toFixed(2) + " MB").padStart(11)}${(r.paint.toFixed(0) + " ms").padStart(13)}` +
      `${(r.zoom.toFixed(1) + " ms").padStart(10)}${(r.whole.toFixed(1) + " ms").padStart(11)}`);
})().catch((error) => { console.error(error); process.exit(1); });
