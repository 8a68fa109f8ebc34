"use strict";
// The sweep page (sweep.html) as a user sees it, in headless Chromium: the page
// of a real sweep by sfats-sim (under Wine for the Windows build), opened from
// its file URL. It must load with no error and no request; clicking a cell shows
// its point's values, and for a failing point opens that point's run report.
// Screenshots go to <out>/screenshots.
//
//   node tests/browser/sweep_page_test.js --sim <sfats-sim> --module <module> --sweep <sweep file>
//        --out <work folder> [--emulator <wine>]
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { pathToFileURL } = require("url");

const root = path.resolve(__dirname, "..", "..");
const { chromium } = require(path.join(root, "node_modules", "playwright-core"));

const options = {};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) options[argv[i].slice(2)] = argv[i + 1];
for (const key of ["sim", "module", "sweep", "out"])
  if (!options[key]) throw new Error(`--${key} is missing; see the head of ${__filename}`);
const out = path.resolve(options.out);

function findChromium() {
  for (const name of ["chromium", "chromium-browser"])
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  throw new Error("no chromium on PATH: run scripts/setup, which installs Debian's chromium");
}

function check(condition, message) { if (!condition) throw new Error(message); }

(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  const args = ["sweep", options.sweep, "--module", options.module, "--out", path.join(out, "sweep"), "--jobs", "3"];
  const command = options.emulator ? [options.emulator, options.sim, ...args] : [options.sim, ...args];
  const run = spawnSync(command[0], command.slice(1), { encoding: "utf8", env: Object.assign({}, process.env, { WINEDEBUG: "-all" }) });
  check(run.status === 1, `the sweep exited with ${run.status}, expected 1:\n${run.stdout}${run.stderr}`);

  const browser = await chromium.launch({ executablePath: findChromium(), args: ["--allow-file-access-from-files"] });
  const problems = [];
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    context.on("page", (page) => {
      page.on("pageerror", (error) => problems.push(`page error in ${page.url()}: ${error.message}`));
      page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
    });
    context.on("request", (request) => {
      if (!request.url().startsWith("file:")) problems.push("request: " + request.url());
    });
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(out, "sweep", "sweep.html")).href);
    const data = JSON.parse(await page.locator("#sweep-data").textContent());
    const cells = page.locator("#heatmap .cell");
    const count = await cells.count();
    const rows = data.y ? data.y.values.length : 1;
    check(count === data.x.values.length * rows, `${count} cells for ${data.x.values.length} x ${rows} values`);
    fs.mkdirSync(path.join(out, "screenshots"), { recursive: true });

    // A passing point: its values, no report to open.
    const passing = data.points.find((point) => point.result === "passed");
    const passingCell = cells.nth((rows - 1 - passing.y) * data.x.values.length + passing.x);
    await passingCell.click();
    const detail = page.locator("#cell");
    check((await detail.locator("tr").count()) === 2, "a cell of one point shows one row of values");
    check((await detail.textContent()).includes(passing.axes.join("")), "the row shows the point's axis values");

    // A failing point: its failure, and its run report opens.
    const failing = data.points.find((point) => point.result === "failed");
    check(failing && failing.report, "the sweep has a kept failing point");
    const failingCell = cells.nth((rows - 1 - failing.y) * data.x.values.length + failing.x);
    const [report] = await Promise.all([context.waitForEvent("page"), failingCell.click()]);
    await report.waitForLoadState();
    check(report.url().endsWith(failing.report), `opened ${report.url()}, expected ${failing.report}`);
    check((await report.title()).length > 0, "the run report has a title");
    check((await detail.textContent()).includes(failing.failures[0]), "the row shows the point's failure");
    await page.screenshot({ path: path.join(out, "screenshots", "sweep.png"), fullPage: true });
  } finally {
    await browser.close();
  }
  check(problems.length === 0, problems.join("\n"));
  console.log("sweep page: ok");
})().catch((error) => { console.error(error.message || error); process.exit(1); });
