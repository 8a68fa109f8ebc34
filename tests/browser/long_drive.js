"use strict";
// A scenario of a long drive for the report pages: a train that runs from
// station to station for the given time, with a long-range beacon every
// 2 km that the driver acknowledges, a point speed check between them, and a
// frame every 20 ms (180,000 frames an hour).
function longDriveScenario(seconds) {
  const lines = [`# A drive of ${seconds} s: stations every 100 s, a long-range beacon every 2 km.`, ""];
  lines.push("[vehicle]", "brake notches = 8", "power notches = 5", "");
  lines.push("[train]", "acceleration = 0.6, 1.2, 1.8, 2.4, 3.0",
    "deceleration = 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0", "emergency deceleration = 4.5", "resistance = 0.05", "");
  // Some 1.3 km every 100 s: 80 km/h reached after about 30 s, then coasting and braking to a stand.
  const metres = Math.ceil(seconds / 100) * 1400 + 2000;
  lines.push("[line]");
  for (let at = 1000; at < metres; at += 2000) {
    lines.push(`at ${at} m beacon kind=Long signal=0`);
    lines.push(`at ${at + 1000} m beacon kind=SpeedLimitByPoint optional=110`);
  }
  lines.push("", "[panel]", "at 0 s A4 = on", "at 0 s E4 = on", "");
  lines.push("[driver]", "at 0 s reverser forward", "at 3 s tap A1");
  for (let at = 1000; at < metres; at += 2000) lines.push(`at ${at + 10} m hold S for 1 s`, `at ${at + 60} m tap A1`);
  for (let t = 5; t < seconds; t += 100) lines.push(`at ${t} s brake release`, `at ${t} s power 4`, `at ${t + 25} s power 0`,
    `at ${t + 55} s brake 4`);
  lines.push("", "[run]", "step = 20 ms", `end = ${seconds} s`, "");
  return lines.join("\n");
}

module.exports = { longDriveScenario };
