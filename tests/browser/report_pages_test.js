"use strict";
// The report pages (report.html) as a user sees them, in headless Chromium:
// real pages made by the tools (sfats-sim run and replay, the recorder in
// sfats-host), opened from file URLs. Each case takes a screenshot into
// <out>/screenshots.
//
//   node tests/browser/report_pages_test.js --sim <sfats-sim> --host <sfats-host> --recorder <recorder module>
//        --module <protection module, PluginParameters.txt and stop_pattern.txt beside it>
//        --examples <examples/scenarios> --out <work folder> [--emulator <wine>]
//        [--native-sim <native sfats-sim> --native-module <native SfAts.so>]   (the same pages from both builds)
//
// Chromium is Debian's, found on PATH (scripts/setup installs it); playwright-core is the npm package pinned in
// package-lock.json at the top of the tree.
const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { longDriveScenario } = require("./long_drive.js");

const root = path.resolve(__dirname, "..", "..");
const { chromium } = require(path.join(root, "node_modules", "playwright-core"));

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error("usage: see the head of " + __filename);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  for (const key of ["sim", "host", "recorder", "module", "examples", "out"])
    if (!options[key]) throw new Error(`--${key} is missing`);
  return options;
}
const options = parseArguments(process.argv.slice(2));
const out = path.resolve(options.out);
const screenshots = path.join(out, "screenshots");

function findChromium() {
  for (const name of ["chromium", "chromium-browser"])
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  throw new Error("no chromium on PATH: run scripts/setup, which installs Debian's chromium");
}

// Runs a tool (under the emulator where given); returns its exit code and output.
function tool(program, args, { emulator = options.emulator } = {}) {
  const command = emulator ? [emulator, program, ...args] : [program, ...args];
  const result = spawnSync(command[0], command.slice(1), {
    encoding: "utf8", env: Object.assign({}, process.env, { WINEDEBUG: "-all" }), maxBuffer: 1 << 28,
  });
  if (result.error) throw result.error;
  return { code: result.status, output: result.stdout + result.stderr };
}

function expectCode(result, code, what) {
  if (result.code !== code) throw new Error(`${what}: exit ${result.code}, expected ${code}\n${result.output}`);
  return result.output;
}

// A vehicle folder: the module as SfAts.dll with the settings beside the given module (or the given parameters).
function moduleFolder(folder, module, parameters) {
  fs.mkdirSync(folder, { recursive: true });
  const settings = path.dirname(options.module);
  fs.copyFileSync(module, path.join(folder, "SfAts.dll"));
  fs.copyFileSync(path.join(settings, "stop_pattern.txt"), path.join(folder, "stop_pattern.txt"));
  if (parameters) fs.writeFileSync(path.join(folder, "PluginParameters.txt"), parameters);
  else fs.copyFileSync(path.join(settings, "PluginParameters.txt"), path.join(folder, "PluginParameters.txt"));
}

function runScenario(scenario, folder, sim = options.sim, module = options.module, emulator = options.emulator) {
  const result = tool(sim, ["run", scenario, "--module", module, "--out", folder, "--quiet"], { emulator });
  if (result.code !== 0 && result.code !== 1) throw new Error(`run ${scenario}: exit ${result.code}\n${result.output}`);
  return path.join(folder, "report.html");
}

// The page's data block, as the tool wrote it.
function pageData(file) {
  const html = fs.readFileSync(file, "utf8");
  const start = html.indexOf('<script id="report-data" type="application/json">');
  const end = html.indexOf("</script>", start);
  return JSON.parse(html.slice(html.indexOf(">", start) + 1, end));
}

function frameRows(file) {
  const [head, ...rows] = fs.readFileSync(file, "utf8").trim().split("\n");
  const names = head.split(",");
  return rows.map((row) => Object.fromEntries(row.split(",").map((cell, i) => [names[i], cell])));
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// ---- In the browser ----

// Opens a page from its file URL and records console errors and every request.
async function open(browser, file, viewport = { width: 1400, height: 1000 }) {
  const page = await browser.newPage({ viewport });
  const problems = [], requests = [];
  page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  page.on("request", (request) => requests.push(request.url()));
  const url = "file://" + path.resolve(file);
  await page.goto(url);
  await page.waitForSelector("body[data-ready]", { timeout: 30000 });
  page.sfats = { problems, requests, url };
  return page;
}

function checkClean(page) {
  check(page.sfats.problems.length === 0, "the page reported: " + page.sfats.problems.join("; "));
  const others = page.sfats.requests.filter((url) => url !== page.sfats.url);
  check(others.length === 0, "the page made requests: " + others.join(", "));
}

async function shot(page, name) {
  fs.mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: path.join(screenshots, name + ".png"), fullPage: true });
}

// Pixels of each plot's canvas that are neither white nor transparent.
async function inkedPixels(page) {
  return page.evaluate(() => Object.fromEntries(Object.entries(SfAtsReport.state.plots).map(([name, u]) => {
    const canvas = u.ctx.canvas, pixels = u.ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let inked = 0;
    for (let i = 0; i < pixels.length; i += 4)
      if (pixels[i + 3] > 0 && (pixels[i] < 240 || pixels[i + 1] < 240 || pixels[i + 2] < 240)) inked++;
    return [name, inked];
  })));
}

async function checkPlotsDrawn(page) {
  const inked = await inkedPixels(page);
  for (const name of ["overview", "speedTime", "strips", "speedLocation"])
    check(inked[name] > 500, `the plot ${name} is blank (${inked[name]} pixels drawn)`);
}

const view = (page) => page.evaluate(() => ({ min: SfAtsReport.state.sync.min, max: SfAtsReport.state.sync.max }));
const scaleOf = (page, plot) => page.evaluate((p) => {
  const x = SfAtsReport.state.plots[p].scales.x;
  return { min: x.min, max: x.max };
}, plot);
const readoutValue = (page, name) => page.$eval(`#readout td[data-name="${name}"]`, (td) => td.textContent);

// Where the x of each value lies on a plot, in the viewport (the plot scrolled into view first), and the
// value one pixel covers.
async function pointsOn(page, plot, values) {
  return page.evaluate(([p, vs]) => {
    const u = SfAtsReport.state.plots[p];
    u.over.scrollIntoView({ block: "center" });
    const rect = u.over.getBoundingClientRect();
    return {
      xs: vs.map((v) => rect.left + u.valToPos(v, "x")), y: rect.top + rect.height / 2, top: rect.top + 10,
      pixel: (u.scales.x.max - u.scales.x.min) / rect.width,
    };
  }, [plot, values]);
}

// Moves the mouse over a plot to the x of value; returns the value one pixel covers.
async function hover(page, plot, value) {
  const at = await pointsOn(page, plot, [value]);
  await page.mouse.move(at.xs[0], at.y);
  return at.pixel;
}

async function drag(page, from, to, y) {
  await page.mouse.move(from, y);
  await page.mouse.down();
  await page.mouse.move(to, y, { steps: 5 });
  await page.mouse.up();
}

// A recording of a short drive, made once: its bytes, where its header ends and the module that replays it.
let recorded = null;
function shortRecording() {
  if (recorded) return recorded;
  const vehicle = path.join(out, "short_vehicle");
  fs.rmSync(vehicle, { recursive: true, force: true });
  moduleFolder(vehicle, options.module);
  const recorder = path.join(vehicle, path.basename(options.recorder));
  fs.copyFileSync(options.recorder, recorder);
  fs.writeFileSync(path.join(vehicle, "Recorder.txt"), "Module = SfAts.dll\n");
  expectCode(tool(options.host, ["--frames", "100", "--event", "0:reverser=1", recorder]), 0, "the drive");
  const bytes = fs.readFileSync(path.join(vehicle, "recording.sfrec"));
  // The header: "SFATSREC", the version, the body's size, the body and its checksum.
  recorded = { bytes, headerEnd: 16 + bytes.readUInt32LE(12) + 4, module: path.join(vehicle, "SfAts.dll") };
  return recorded;
}

// ---- The cases ----

const StripsOfLongBeacon = ["white lamp", "red lamp", "bell on", "chime on", "bell", "chime", "chime left", "chime right",
  "emergency brake", "brake", "power", "reverser", "driver's brake", "driver's power", "driver's reverser", "key S",
  "key A1", "line A4", "line E4", "gradient (per mille)"];
const Overlaid = ["white lamp", "red lamp", "bell", "chime", "emergency brake", "brake", "power", "reverser"];

const cases = {
  async "a run: loads clean, draws every plot with its series, the cursor shows the frame"(browser) {
    const folder = path.join(out, "long_beacon");
    const file = runScenario(path.join(options.examples, "long_beacon_acknowledged.scenario"), folder);
    const page = await open(browser, file);
    checkClean(page);
    await checkPlotsDrawn(page);
    const series = await page.evaluate(() => ({
      speed: SfAtsReport.state.plots.speedTime.series.map((s) => s.label),
      strips: SfAtsReport.state.plots.strips.series.slice(1).map((s) => s.label),
      location: SfAtsReport.state.plots.speedLocation.series.length,
    }));
    check(JSON.stringify(series.speed) === JSON.stringify(["time (s)", "speed (km/h)", "allowed by stop pattern (km/h)"]),
      "speed over time: " + series.speed);
    check(JSON.stringify(series.strips) === JSON.stringify(StripsOfLongBeacon), "strips: " + series.strips);
    check(series.location === 3, "speed over location has " + series.location + " series");

    // The cursor at 40 s shows that frame's values from frames.csv.
    const rows = frameRows(path.join(folder, "frames.csv"));
    for (const [plot, seconds] of [["speedTime", 40], ["strips", 18.5], ["speedTime", 60]]) {
      const pixel = await hover(page, plot, seconds);
      const frame = Number(await readoutValue(page, "frame"));
      const row = rows[frame - 1];
      check(Math.abs(Number(row.time_s) - seconds) <= 2 * pixel + 0.05,
        `${plot}: the cursor at ${seconds} s shows frame ${frame} (${row.time_s} s)`);
      check((await readoutValue(page, "time (s)")) === row.time_s, `time of frame ${frame}`);
      check(Math.abs(Number(await readoutValue(page, "speed (km/h)")) - Number(row.speed_kmh)) < 0.006, `speed of frame ${frame}`);
      check(Math.abs(Number(await readoutValue(page, "location (m)")) - Number(row.location_m)) < 0.006, `location of frame ${frame}`);
      for (const [name, column] of [["brake", "brake"], ["power", "power"], ["red lamp", "red_lamp"], ["white lamp", "white_lamp"],
        ["bell", "bell"], ["line A4", "line_a4"], ["emergency brake", "emergency_brake"]])
        check((await readoutValue(page, name)) === row[column], `${name} of frame ${frame}: ${await readoutValue(page, name)}, frames.csv ${row[column]}`);
      check((await readoutValue(page, "key S")) === (row.keys.split(" ").includes("S") ? "1" : "0"), `key S of frame ${frame}`);
    }
    await shot(page, "run");
    await page.close();
  },

  async "a run: clicking an event centres the plots on it; wheel, drag and the range selector move all of them"(browser) {
    const file = runScenario(path.join(options.examples, "long_beacon_acknowledged.scenario"), path.join(out, "long_beacon_view"));
    const page = await open(browser, file);
    const full = await view(page);
    const row = page.locator("#events tr.pick", { hasText: "bell off (acknowledged with S)" });
    const seconds = Number((await row.locator("td").first().textContent()));
    await row.click();
    let shown = await view(page);
    check(Math.abs((shown.min + shown.max) / 2 - seconds) < 1e-6, `the view ${shown.min}..${shown.max} is not centred on ${seconds} s`);
    check(shown.max - shown.min < full.max - full.min, "the view still shows the whole run");
    for (const plot of ["speedTime", "strips"]) {
      const scale = await scaleOf(page, plot);
      check(Math.abs(scale.min - shown.min) < 1e-6 && Math.abs(scale.max - shown.max) < 1e-6, `${plot} does not follow the view`);
    }
    const location = await scaleOf(page, "speedLocation");
    const eventLocation = Number(await row.locator("td").nth(1).textContent());
    check(Math.abs((location.min + location.max) / 2 - eventLocation) < 0.1, "speed over location is not centred on the event");
    check(Math.abs(Number(await readoutValue(page, "time (s)")) - seconds) < 0.03, "the readout is not at the event");
    await shot(page, "event-clicked");

    // The wheel zooms in around the pointer, in every plot over time.
    await page.evaluate(() => SfAtsReport.state.sync.reset());
    await hover(page, "speedTime", 30);
    await page.mouse.wheel(0, -200);
    shown = await view(page);
    check(shown.max - shown.min < (full.max - full.min) * 0.9 && shown.min < 30 && shown.max > 30, "the wheel did not zoom around 30 s");
    const strips = await scaleOf(page, "strips");
    check(Math.abs(strips.min - shown.min) < 1e-6 && Math.abs(strips.max - shown.max) < 1e-6, "the strips do not follow the wheel");

    // A drag over the strips zooms to what it covers.
    await page.evaluate(() => SfAtsReport.state.sync.reset());
    const box = await pointsOn(page, "strips", [20, 50]);
    await drag(page, box.xs[0], box.xs[1], box.top);
    shown = await view(page);
    check(Math.abs(shown.min - 20) < 0.5 && Math.abs(shown.max - 50) < 0.5, `the drag gave ${shown.min}..${shown.max}, not 20..50 s`);
    const speed = await scaleOf(page, "speedTime");
    check(Math.abs(speed.min - shown.min) < 1e-6, "speed over time does not follow the drag");

    // The range selector: its window moves the view.
    const overview = await pointsOn(page, "overview", [35, 55]);
    await drag(page, overview.xs[0], overview.xs[1], overview.y);
    const moved = await view(page);
    check(Math.abs(moved.min - 40) < 0.5 && Math.abs(moved.max - 70) < 0.5, `the window moved to ${moved.min}..${moved.max}, not 40..70 s`);
    checkClean(page);
    await shot(page, "zoomed");
    await page.close();
  },

  async "a stop pattern: the allowed speed is drawn with the check's outcome"(browser) {
    const file = runScenario(path.join(options.examples, "stop_pattern.scenario"), path.join(out, "stop_pattern"));
    const data = pageData(file);
    check(data.checks.some((c) => c.kind === "stop pattern"), "no stop-pattern check in the data");
    const page = await open(browser, file);
    checkClean(page);
    await checkPlotsDrawn(page);
    const allowed = await page.evaluate(() => SfAtsReport.state.run.allowed.filter((v) => v != null).length);
    check(allowed > 10, `the allowed speed covers ${allowed} frames`);
    await shot(page, "stop-pattern");
    await page.close();
  },

  async "a failed Load: the reason, and every frame braking"(browser) {
    const folder = path.join(out, "failed_load_scenario");
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(options.examples, "long_beacon.scenario"), path.join(folder, "long_beacon.scenario"));
    fs.writeFileSync(path.join(folder, "PluginParameters.txt"), "[SfAts.dll]\nWhiteLamp = 3\n");
    const file = runScenario(path.join(folder, "long_beacon.scenario"), path.join(out, "failed_load"));
    const page = await open(browser, file);
    checkClean(page);
    const text = await page.textContent("#load-error");
    check(text.includes("Load failed") && text.toLowerCase().includes("ststoppatterntablepath") && text.includes("fail-safe"), "banner: " + text);
    await checkPlotsDrawn(page);
    await hover(page, "speedTime", 10);
    check((await readoutValue(page, "emergency brake")) === "1", "a frame of the failed Load does not brake");
    // Held in every frame, the emergency brake is drawn raised in its lane, where "on" is, not at its floor.
    const lift = await page.evaluate(() => {
      const u = SfAtsReport.state.plots.strips, i = u.series.findIndex((s) => s.label === "emergency brake");
      return u.data[i].map((y) => y - Math.floor(y));
    });
    check(lift.every((y) => y > 0.5), `the emergency brake of every frame is drawn at ${lift[0]} of its lane, as if off`);
    await shot(page, "failed-load");
    await page.close();
  },

  async "zero frames: the page says so and draws nothing"(browser) {
    // A recording cut after its header: no call, no frame.
    const { bytes, headerEnd, module } = shortRecording();
    const empty = path.join(out, "empty.sfrec");
    fs.writeFileSync(empty, bytes.subarray(0, headerEnd));
    const replay = path.join(out, "zero_frames");
    expectCode(tool(options.sim, ["replay", empty, "--module", module, "--out", replay, "--quiet"]), 0, "the replay");
    const file = path.join(replay, "report.html");
    check(pageData(file).frames === 0, "the replay has frames");
    const page = await open(browser, file);
    checkClean(page);
    check((await page.textContent("#no-frames")).includes("The run has no frames"), "no word of the missing frames");
    check((await page.$$("canvas")).length === 0, "a plot is drawn");
    await shot(page, "zero-frames");
    await page.close();
  },

  async "a replay with one changed Long: the first-difference marker at the frame the text report names"(browser) {
    const vehicle = path.join(out, "vehicle");
    fs.rmSync(vehicle, { recursive: true, force: true });
    moduleFolder(vehicle, options.module);
    const recorder = path.join(vehicle, path.basename(options.recorder));
    fs.copyFileSync(options.recorder, recorder);
    fs.writeFileSync(path.join(vehicle, "Recorder.txt"), "Module = SfAts.dll\n");
    const drive = ["--frames", "400", "--step", "17", "--print-every", "100", "--event", "0:reverser=1", "--event", "8:power=4",
      "--event", "150:beacon=0,0,613.5,0", "--event", "170:keydown=0", "--event", "178:keyup=0", "--event", "190:keydown=1",
      "--event", "191:keyup=1", "--event", "300:beacon=1,0,0,0"];
    expectCode(tool(options.host, [...drive, recorder]), 0, "the drive");
    const moved = path.join(out, "moved");
    moduleFolder(moved, options.module, "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\nLong = 7\n");
    const replay = path.join(out, "moved_replay");
    const report = expectCode(tool(options.sim, ["replay", path.join(vehicle, "recording.sfrec"), "--module",
      path.join(moved, "SfAts.dll"), "--out", replay, "--quiet"]), 1, "the replay");
    const named = /First difference: frame (\d+) at ([0-9.]+) s/.exec(report);
    check(named, "no first difference in: " + report);
    const frame = Number(named[1]), seconds = Number(named[2]);

    const page = await open(browser, path.join(replay, "report.html"));
    checkClean(page);
    await checkPlotsDrawn(page);
    const strips = await page.evaluate(() => SfAtsReport.state.plots.strips.series.slice(1).map((s) => s.label));
    for (const name of Overlaid) check(strips.includes(name + " (recorded)"), `no recorded ${name} beside the new one`);
    const first = page.locator("#differences tr.pick").first();
    check((await first.locator("td").nth(1).textContent()) === String(frame), "the first output in the list does not differ first at frame " + frame);
    await first.click();
    const shown = await view(page);
    check(Math.abs((shown.min + shown.max) / 2 - seconds) < 0.001, `the view is not centred on the first difference at ${seconds} s`);
    check(Number(await readoutValue(page, "frame")) === frame, "the readout is not at the first difference");
    // The marker: a red line in the column of that frame's time, and none a little before it.
    const columns = await page.evaluate(([t]) => {
      const u = SfAtsReport.state.plots.speedTime, x = Math.round(u.valToPos(t, "x", true));
      const red = (at) => {
        const pixels = u.ctx.getImageData(at - 1, u.bbox.top, 3, u.bbox.height).data;
        let count = 0;
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] > 180 && pixels[i + 1] < 60 && pixels[i + 2] < 60) count++;
        return count;
      };
      return { at: red(x), before: red(x - 40 * uPlot.pxRatio) };
    }, [seconds]);
    check(columns.at > 50 && columns.before < 5, `marker pixels at the frame ${columns.at}, before it ${columns.before}`);
    check((await readoutValue(page, "white lamp")).includes("recorded"), "the readout does not show the recorded white lamp beside the new one");
    await shot(page, "replay-difference");
    await page.close();
  },

  async "a cut recording: the page tells how it ends"(browser) {
    // The recorder's size limit of 1 MB stops the recording of a drive of some 1.3 MB.
    const vehicle = path.join(out, "cut_vehicle");
    fs.rmSync(vehicle, { recursive: true, force: true });
    moduleFolder(vehicle, options.module);
    const recorder = path.join(vehicle, path.basename(options.recorder));
    fs.copyFileSync(options.recorder, recorder);
    fs.writeFileSync(path.join(vehicle, "Recorder.txt"), "Module = SfAts.dll\nRecording = cut.sfrec\nSizeLimit = 1\n");
    expectCode(tool(options.host, ["--frames", "20000", "--step", "17", "--print-every", "10000", "--event", "0:reverser=1",
      "--event", "8:power=4", recorder]), 0, "the drive");
    const cut = path.join(vehicle, "cut.sfrec"), module = path.join(vehicle, "SfAts.dll");
    const replay = path.join(out, "cut_replay");
    const report = expectCode(tool(options.sim, ["replay", cut, "--module", module, "--out", replay, "--quiet"]), 0, "the replay");
    check(report.includes("size limit"), "no note: " + report);
    const page = await open(browser, path.join(replay, "report.html"));
    checkClean(page);
    check((await page.textContent(".note")).includes("size limit"), "the page has no note of the cut");
    await checkPlotsDrawn(page);
    await shot(page, "cut-recording");
    await page.close();
  },

  async "an hour of frames: at most 3 MB, and it opens"(browser) {
    const folder = path.join(out, "hour_scenario");
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, "hour.scenario"), longDriveScenario(3600));
    fs.copyFileSync(path.join(options.examples, "PluginParameters.txt"), path.join(folder, "PluginParameters.txt"));
    fs.copyFileSync(path.join(options.examples, "stop_pattern.csv"), path.join(folder, "stop_pattern.csv"));
    const file = runScenario(path.join(folder, "hour.scenario"), path.join(out, "hour"));
    const size = fs.statSync(file).size;
    check(size <= 3 * 1024 * 1024, `the page of an hour holds ${size} bytes`);
    check(pageData(file).frames >= 180000, "fewer frames than an hour's");
    const page = await open(browser, file);
    checkClean(page);
    await checkPlotsDrawn(page);
    await shot(page, "hour");
    await page.close();
  },
};

// The same run and replay give the same page from the native and the Windows tools.
if (options["native-sim"]) {
  cases["the native and the Windows tools write the same page"] = async () => {
    const scenario = path.join(options.examples, "long_beacon_acknowledged.scenario");
    const pages = [];
    for (const [name, sim, module, emulator] of [["native", options["native-sim"], options["native-module"], ""],
      ["windows", options.sim, options.module, options.emulator]]) {
      pages.push(fs.readFileSync(runScenario(scenario, path.join(out, "identical", name, "run"), sim, module, emulator)));
      const vehicle = path.join(out, "identical", name, "vehicle");
      moduleFolder(vehicle, module);
      const replay = path.join(out, "identical", name, "replay");
      const result = tool(sim, ["replay", path.join(out, "vehicle", "recording.sfrec"), "--module", path.join(vehicle, "SfAts.dll"),
        "--out", replay, "--quiet"], { emulator });
      expectCode(result, 0, name + " replay");
      pages.push(fs.readFileSync(path.join(replay, "report.html")));
    }
    check(pages[0].equals(pages[2]), "the run's pages differ between the native and the Windows tools");
    check(pages[1].equals(pages[3]), "the replay's pages differ between the native and the Windows tools");
  };
}

(async () => {
  fs.mkdirSync(out, { recursive: true });
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  let failed = 0;
  try {
    for (const [name, test] of Object.entries(cases)) {
      try {
        await test(browser);
        console.log("ok      " + name);
      } catch (error) {
        failed++;
        console.log("FAILED  " + name + "\n        " + String(error.stack || error).replace(/\n/g, "\n        "));
      }
    }
  } finally {
    await browser.close();
  }
  console.log(`${Object.keys(cases).length - failed} of ${Object.keys(cases).length} passed; screenshots in ${screenshots}`);
  process.exit(failed ? 1 : 0);
})().catch((error) => { console.error(error); process.exit(1); });
