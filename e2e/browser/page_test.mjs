// Converts scenes with the real velmora-convert and opens the pages in headless Chromium:
// the text a reader sees in the <pre> must be the scene text line for line (trailing spaces
// removed), only the five span classes may be elements there, and each class must show the
// colour and weight that velmora.css gives it. A page whose stylesheet reference holds bytes
// a browser would drop or change must still request the file of exactly that name. A site
// page opened at a line shows that line marked, its numbers from the stylesheet alone, and
// its dark colours in dark mode. In a site with links, the root index leads to a scene, whose
// include and name links lead to the included page, at the defining line, in view and
// marked; and every reference of the site names one of its files, and each "#L" fragment one
// of that page's lines.
//
//   node page_test.mjs PATH/TO/velmora-convert
//
// Exits 77 (skipped) when Chromium or the node_modules of this folder are missing.
// Chromium is found through $VELMORA_CHROMIUM or on PATH.

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const kSkipped = 77;

function Skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(kSkipped);
}

function FindChromium() {
  if (process.env.VELMORA_CHROMIUM) return process.env.VELMORA_CHROMIUM;
  for (const folder of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

// Every kind of span, non-ASCII text, the scene's own "&" and "<", spelled placeholders and
// markup that must stay text; mixed line ends and trailing spaces on purpose.
const kUtf8Scene =
  "// every kind of span: keyword, comment, string, brace, operator\r\n" +
  '#include "colors.inc"\r\n' +
  "#declare Ball = sphere { <0, 1, 0>, 0.5 }   \n" +
  "/* a block comment\r" +
  "   over two lines */ box { <-1, -1, -1>, <1, 1, 1> }\r\n" +
  'text { ttf "crystal.ttf" "Grüße → ☀ 😀" 0.1, 0 }\r\n' +
  "#declare A = 1 & 2; // &amp; stays text, so does &#38;\r\n" +
  '#declare Tag = "%VELTAGLT%strong%VELTAGGT%"; %VELTAGLT%/strong%VELTAGGT% %VELTAGGT%\r\n' +
  "  <not a tag> &lt; </pre> <script>document.title = 'ran'</script>\r\n" +
  "\tsphere { 0, 1 }\t  \r\n" +
  "    \r\n" +
  "Ünïcödé wörds: naïve café ×÷ ± ½ ∞";

const kWindows1252Scene =
  "// Windows-1252: café, naïve, 5 €, “quoted” – dash…\r\n" +
  "#declare Price = 5; // “€” & <more>  \r\n" +
  "camera { location <0, 2, -3> look_at 0 } /* ß ü \u0081 */\r\n";

// The bytes that the Windows-1252 scene needs beyond Latin-1.
const kWindows1252Extra = new Map([
  ["€", 0x80], ["\u0081", 0x81], ["…", 0x85], ["“", 0x93], ["”", 0x94], ["–", 0x96],
]);

function EncodeWindows1252(text) {
  const bytes = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (kWindows1252Extra.has(ch)) bytes.push(kWindows1252Extra.get(ch));
    else if (code < 0x80 || (code >= 0xa0 && code <= 0xff)) bytes.push(code);
    else throw new Error(`not in the test's Windows-1252 table: U+${code.toString(16)}`);
  }
  return Buffer.from(bytes);
}

// What a reader must see: the scene's lines, trailing spaces removed.
function ExpectedLines(sceneText) {
  const lines = sceneText.split(/\r\n|\r|\n/);
  if (lines.at(-1) === "") lines.pop();
  return lines.map((line) => line.replace(/ +$/, ""));
}

// The colour and weight velmora.css gives each span class, as getComputedStyle reports them.
function StylesFromSheet(css) {
  const styles = {};
  for (const [, cls, body] of css.matchAll(/strong\.(POV\w+)\s*\{([^}]*)\}/g)) {
    const color = /(?:^|[;\s])color:\s*#([0-9A-Fa-f]{6})/.exec(body);
    const weight = /font-weight:\s*(\w+)/.exec(body);
    if (!color || !weight) throw new Error(`velmora.css: no colour or weight for ${cls}`);
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(color[1].slice(i, i + 2), 16));
    styles[cls] = {
      color: `rgb(${r}, ${g}, ${b})`,
      fontWeight: { normal: "400", bold: "700" }[weight[1]] ?? weight[1],
    };
  }
  return styles;
}

// A stylesheet reference holding the bytes that a browser would drop or change if the link
// line held them as typed: spaces at both ends, control bytes, DEL and a byte that is no
// UTF-8. The page must request the file whose name holds exactly these bytes (a Linux name
// may hold any byte but "/" and NUL), with the query as typed: the trailing space goes there,
// since a file name ending in one is no ".css" file, which the browser would not apply.
const kOddName = Buffer.concat([
  Buffer.from([0x20, 0x01]), Buffer.from("a&b\tc d"), Buffer.from([0x7f, 0xff]),
  Buffer.from(".css"),
]);
const kOddReference = Buffer.concat([kOddName, Buffer.from("?v= ")]);
const kOddRequest = "%20%01a&b%09c%20d%7F%FF.css?v=%20";

// Runs `convert` in `work` on `scene` with the stylesheet reference `href`, given as bytes:
// Node spells every argument in UTF-8, so a shell's printf makes the argument from octal
// escapes instead.
function ConvertWithReference(convert, work, href, scene, page) {
  const escaped = [...href].map((byte) => "\\" + byte.toString(8).padStart(3, "0")).join("");
  return spawnSync("/bin/sh", ["-c", 'exec "$0" --style="$(printf "$1")" --output="$2" -- "$3"',
                               convert, escaped, page, scene], { cwd: work, encoding: "utf8" });
}

const kClasses = ["POVkeyword", "POVcomment", "POVstring", "POVbrace", "POVoperator"];

let failures = 0;
function Check(ok, what, detail = "") {
  if (ok) return;
  failures++;
  console.log(`FAILED: ${what}${detail ? "\n  " + detail : ""}`);
}

async function CheckPage(context, pagePath, sceneText, expectedStyles, needsEveryClass) {
  const name = path.basename(pagePath);
  const page = await context.newPage();
  const scripts = [];
  page.on("console", (message) => scripts.push(message.text()));
  await page.goto(pathToFileURL(pagePath).href, { waitUntil: "load" });

  const seen = await page.evaluate(() => {
    const pre = document.querySelector("pre");
    return {
      charset: document.characterSet,
      title: document.title,
      preCount: document.querySelectorAll("body pre").length,
      text: pre ? pre.textContent : null,
      elements: pre
        ? [...pre.querySelectorAll("*")].map((e) => ({ tag: e.tagName, cls: e.className }))
        : [],
      styles: Object.fromEntries(
        [...new Set([...document.querySelectorAll("pre strong")].map((e) => e.className))].map(
          (cls) => {
            const style = getComputedStyle(document.querySelector(`pre strong.${cls}`));
            return [cls, { color: style.color, fontWeight: style.fontWeight }];
          },
        ),
      ),
    };
  });

  Check(seen.charset === "windows-1252", `${name}: page read as windows-1252`, seen.charset);
  Check(seen.title === "Title", `${name}: no scene text ran as script`, seen.title);
  Check(seen.preCount === 1, `${name}: exactly one pre`, String(seen.preCount));

  const expected = ExpectedLines(sceneText);
  const shown = (seen.text ?? "").split("\n");
  if (shown.at(-1) === "") shown.pop();
  Check(shown.length === expected.length, `${name}: line count`,
        `expected ${expected.length}, shown ${shown.length}`);
  for (let i = 0; i < Math.max(shown.length, expected.length); i++) {
    Check(shown[i] === expected[i], `${name}: line ${i + 1}`,
          `expected ${JSON.stringify(expected[i])}\n  shown    ${JSON.stringify(shown[i])}`);
  }

  for (const { tag, cls } of seen.elements) {
    Check(tag === "STRONG" && kClasses.includes(cls), `${name}: only span elements in pre`,
          `found <${tag.toLowerCase()} class="${cls}">`);
  }
  for (const cls of kClasses) {
    if (!(cls in seen.styles)) {
      Check(!needsEveryClass, `${name}: has a ${cls} span`);
      continue;
    }
    const want = expectedStyles[cls];
    const got = seen.styles[cls];
    Check(got.color === want.color && got.fontWeight === want.fontWeight,
          `${name}: ${cls} styled as velmora.css says`,
          `expected ${JSON.stringify(want)}, computed ${JSON.stringify(got)}`);
  }
  await page.close();
}

// The colours velmora-site.css gives `selector`, light and dark, as getComputedStyle reports
// them: the dark rules come in its "prefers-color-scheme: dark" block.
function SiteColours(css, selector, property) {
  const [light, dark] = css.split("@media (prefers-color-scheme: dark)");
  const find = (part) => {
    for (const line of part.split(/\r\n/)) {
      if (!line.startsWith(selector + " ") || !/^\s*\{/.test(line.slice(selector.length))) continue;
      const value = new RegExp(`[{;\\s]${property}:\\s*#([0-9A-Fa-f]{6})`).exec(line);
      if (value) return value[1];
    }
    return null;
  };
  const rgb = (hex) => `rgb(${[0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(", ")})`;
  const lightHex = find(light);
  if (!lightHex) throw new Error(`velmora-site.css: no ${property} for ${selector}`);
  return { light: rgb(lightHex), dark: rgb(find(dark) ?? lightHex) };
}

// A site page opened at "#L12": line 12 scrolled into view and marked, the numbers in the
// margin but not in the text a reader copies, and the dark colours when the reader asks.
async function CheckSitePage(context, siteFolder, sceneLines) {
  const css = fs.readFileSync(path.join(siteFolder, "velmora-site.css"), "latin1");
  const page = await context.newPage();
  await page.setViewportSize({ width: 800, height: 200 });
  const pagePath = path.join(siteFolder, "scenes", "sub", "long scene.pov.html");
  await page.goto(`${pathToFileURL(pagePath).href}#L12`, { waitUntil: "load" });
  const seen = await page.evaluate(() => {
    const line = (n) => document.getElementById(`L${n}`);
    const box = line(12).getBoundingClientRect();
    const pre = document.querySelector("pre");
    const selection = getSelection();
    selection.selectAllChildren(pre);
    const copied = selection.toString();
    selection.removeAllRanges();
    return {
      title: document.title,
      scrolled: scrollY,
      top: box.top,
      height: innerHeight,
      anchors: pre.querySelectorAll("a.line").length,
      markedBar: getComputedStyle(line(12), "::after").backgroundColor,
      otherBar: getComputedStyle(line(11), "::after").content,
      number: getComputedStyle(line(12), "::before").content,
      href: line(12).getAttribute("href"),
      copied,
      font: getComputedStyle(pre).fontFamily,
    };
  });
  Check(seen.title === "scenes/sub/long scene.pov", "site page: titled with its path", seen.title);
  Check(seen.scrolled > 0 && seen.top > -1 && seen.top < seen.height,
        "site page: #L12 scrolls line 12 into view", JSON.stringify(seen));
  Check(seen.anchors === sceneLines.length, "site page: an anchor a line",
        `${seen.anchors} anchors for ${sceneLines.length} lines`);
  const target = SiteColours(css, "a.line:target::after", "background-color");
  Check(seen.markedBar === target.light, "site page: line 12 is marked", seen.markedBar);
  Check(seen.otherBar === "none", "site page: line 11 is not marked", seen.otherBar);
  Check(seen.number.includes("counter(line)"), "site page: numbers from the stylesheet",
        seen.number);
  Check(seen.href === "#L12", "site page: the number links its own line", seen.href);
  Check(/monospace/.test(seen.font), "site page: a monospace font", seen.font);
  const copied = seen.copied.split("\n");
  if (copied.at(-1) === "") copied.pop();
  Check(JSON.stringify(copied) === JSON.stringify(sceneLines),
        "site page: copying the code copies no line numbers",
        `copied ${JSON.stringify(copied.slice(0, 3))}...`);

  for (const scheme of ["light", "dark"]) {
    await page.emulateMedia({ colorScheme: scheme });
    const colours = await page.evaluate(() => ({
      background: getComputedStyle(document.body).backgroundColor,
      text: getComputedStyle(document.body).color,
      keyword: getComputedStyle(document.querySelector("strong.POVkeyword")).color,
      comment: getComputedStyle(document.querySelector("strong.POVcomment")).color,
      commentStyle: getComputedStyle(document.querySelector("strong.POVcomment")).fontStyle,
      marked: getComputedStyle(document.getElementById("L12"), "::after").backgroundColor,
    }));
    const expected = {
      background: SiteColours(css, "body", "background-color")[scheme],
      text: SiteColours(css, "body", "color")[scheme],
      keyword: SiteColours(css, "strong.POVkeyword", "color")[scheme],
      comment: SiteColours(css, "strong.POVcomment", "color")[scheme],
      commentStyle: "italic",
      marked: SiteColours(css, "a.line:target::after", "background-color")[scheme],
    };
    Check(JSON.stringify(colours) === JSON.stringify(expected), `site page: ${scheme} colours`,
          `expected ${JSON.stringify(expected)}\n  computed ${JSON.stringify(colours)}`);
  }
  await page.close();
}

// The linked site: a scene whose include and name lead into an include of the library path.
const kWoodLines = [];
for (let i = 1; i <= 40; i++) kWoodLines.push(i === 30 ? "#declare Plank = box { 0, 1 }" : `// wood ${i}`);
const kMainLines = ['#include "wood.inc"'];
for (let i = 2; i <= 40; i++) kMainLines.push(i === 32 ? "object { Plank }" : `sphere { <${i}, 0, 0>, 1 }`);

// Every reference of the pages under `siteFolder` (links, the stylesheet, pictures): each
// relative one names a file of the site, and each "#L" fragment a line of the page it names.
function CheckSiteReferences(siteFolder) {
  const pages = fs.readdirSync(siteFolder, { recursive: true }).filter((name) => name.endsWith(".html"));
  let references = 0;
  for (const name of pages) {
    const file = path.join(siteFolder, name);
    const text = fs.readFileSync(file, "latin1");
    for (const [, reference] of text.matchAll(/(?:href|src)="([^"]*)"/g)) {
      ++references;
      const [where, fragment] = reference.split("#");
      const target = where === "" ? file : path.resolve(path.dirname(file), decodeURIComponent(where));
      const inSite = !path.relative(siteFolder, target).startsWith("..");
      const namesFile = !/^[a-z]+:/i.test(reference) && inSite && fs.existsSync(target);
      Check(namesFile, `site reference: ${name} names a file of the site`, reference);
      if (!namesFile) continue;
      if (fragment !== undefined) {
        Check(/^L[0-9]+$/.test(fragment) &&
              fs.readFileSync(target, "latin1").includes(`id="${fragment}"`),
              `site reference: ${name} names a line of the page`, reference);
      }
    }
  }
  Check(references > 0, "site references: the pages have some", `${pages.length} pages`);
}

// From the root index to the scene, then its include link and its name link.
async function CheckLinkedSite(context, siteFolder, css) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 800, height: 200 });
  await page.goto(pathToFileURL(path.join(siteFolder, "index.html")).href, { waitUntil: "load" });
  await Promise.all([page.waitForURL(/scenes\/index\.html$/), page.click('a[href="scenes/index.html"]')]);
  await Promise.all([page.waitForURL(/main%20scene\.pov\.html$/),
                     page.click('a[href="main%20scene.pov.html"]')]);
  await Promise.all([page.waitForURL(/lib\/wood\.inc\.html$/), page.click("strong.POVstring a")]);
  Check((await page.title()) === "lib/wood.inc", "linked site: the include link opens its page",
        await page.title());
  await page.goBack();
  await Promise.all([page.waitForURL(/lib\/wood\.inc\.html#L30$/),
                     page.click('pre a:not(.line)[href$="#L30"]')]);
  const seen = await page.evaluate(() => {
    const line = document.getElementById("L30");
    const box = line.getBoundingClientRect();
    return {
      top: box.top, height: innerHeight, scrolled: scrollY,
      marked: getComputedStyle(line, "::after").backgroundColor,
    };
  });
  Check(seen.scrolled > 0 && seen.top > -1 && seen.top < seen.height,
        "linked site: the name link shows its defining line", JSON.stringify(seen));
  Check(seen.marked === SiteColours(css, "a.line:target::after", "background-color").light,
        "linked site: the defining line is marked", seen.marked);
  await page.close();
}

async function Main() {
  const convertExe = process.argv[2];
  if (!convertExe) {
    console.log("usage: node page_test.mjs PATH/TO/velmora-convert");
    process.exit(2);
  }
  const chromiumPath = FindChromium();
  if (!chromiumPath) Skip("no Chromium on PATH (install Debian's chromium, or set VELMORA_CHROMIUM)");
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    Skip(`playwright-core is not installed: run "npm ci" in ${path.dirname(fileURLToPath(import.meta.url))}`);
  }

  const work = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-browser-"));
  try {
    // The converter keeps its lists and velmora.css in its own folder: run a copy of it
    // there, and write the scenes beside it so that the pages find that stylesheet.
    const convert = path.join(work, "velmora-convert");
    fs.copyFileSync(convertExe, convert);
    fs.chmodSync(convert, 0o755);
    const scenes = [
      { file: "every span.pov", text: kUtf8Scene, bytes: Buffer.from(kUtf8Scene, "utf8"), all: true },
      { file: "windows-1252.pov", text: kWindows1252Scene,
        bytes: EncodeWindows1252(kWindows1252Scene), all: false },
    ];
    for (const scene of scenes) fs.writeFileSync(path.join(work, scene.file), scene.bytes);
    const run = spawnSync(convert, ["--", ...scenes.map((s) => s.file)],
                          { cwd: work, encoding: "utf8" });
    if (run.status !== 0) {
      throw new Error(`velmora-convert exited with ${run.status}: ${run.stderr}`);
    }
    const expectedStyles = StylesFromSheet(fs.readFileSync(path.join(work, "velmora.css"), "latin1"));
    for (const cls of kClasses) Check(cls in expectedStyles, `velmora.css styles ${cls}`);

    // The page with the odd reference lives in a folder of its own, beside no velmora.css:
    // it shows the styles only when it finds the file of that odd name.
    const oddPage = { file: path.join("odd", "odd reference.html"), text: kUtf8Scene, all: true };
    fs.mkdirSync(path.join(work, "odd"));
    fs.copyFileSync(path.join(work, "velmora.css"),
                    Buffer.concat([Buffer.from(path.join(work, "odd") + path.sep), kOddName]));
    const oddRun = ConvertWithReference(convert, work, kOddReference, scenes[0].file, oddPage.file);
    if (oddRun.status !== 0) {
      throw new Error(`velmora-convert exited with ${oddRun.status}: ${oddRun.stderr}`);
    }

    // A site of a scene long enough to scroll, in a folder whose name needs escaping.
    const siteLines = [];
    for (let i = 1; i <= 60; i++) {
      siteLines.push(i % 7 === 0 ? `// line ${i}: a comment` : `sphere { <${i}, 0, 0>, 1 } // ${i}`);
    }
    siteLines.splice(20, 0, "/* a block comment", "   over two lines */");
    fs.mkdirSync(path.join(work, "scenes", "sub"), { recursive: true });
    fs.writeFileSync(path.join(work, "scenes", "sub", "long scene.pov"), siteLines.join("\r\n") + "\r\n");
    const siteRun = spawnSync(convert, ["--site=site", "scenes"], { cwd: work, encoding: "utf8" });
    if (siteRun.status !== 0) {
      throw new Error(`velmora-convert --site exited with ${siteRun.status}: ${siteRun.stderr}`);
    }

    // A site with links between its pages, its include reached through the library path.
    const linked = path.join(work, "linked");
    fs.mkdirSync(path.join(linked, "scenes"), { recursive: true });
    fs.mkdirSync(path.join(linked, "lib"));
    fs.writeFileSync(path.join(linked, "lib", "wood.inc"), kWoodLines.join("\r\n") + "\r\n");
    fs.writeFileSync(path.join(linked, "scenes", "main scene.pov"), kMainLines.join("\r\n") + "\r\n");
    const linkedRun = spawnSync(convert, ["--site=site", "--library-path=lib", "scenes", "lib"],
                                { cwd: linked, encoding: "utf8" });
    if (linkedRun.status !== 0) {
      throw new Error(`velmora-convert --site with links exited with ${linkedRun.status}: ${linkedRun.stderr}`);
    }
    CheckSiteReferences(path.join(work, "site"));
    CheckSiteReferences(path.join(linked, "site"));

    // Playwright passes --no-sandbox unless told to keep the sandbox; keep it except as root.
    const asRoot = process.getuid?.() === 0;
    const userDataDir = fs.mkdtempSync(path.join(work, "profile-"));
    const context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: chromiumPath,
      headless: true,
      chromiumSandbox: !asRoot,
      args: [
        "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", ...(asRoot ? ["--no-sandbox"] : []),
      ],
    });
    try {
      for (const scene of scenes) {
        await CheckPage(context, path.join(work, `${scene.file}.html`), scene.text,
                        expectedStyles, scene.all);
      }
      await CheckSitePage(context, path.join(work, "site"), siteLines);
      await CheckLinkedSite(context, path.join(linked, "site"),
                            fs.readFileSync(path.join(linked, "site", "velmora-site.css"), "latin1"));
      const requested = [];
      context.on("request", (request) => requested.push(request.url()));
      await CheckPage(context, path.join(work, oddPage.file), oddPage.text, expectedStyles,
                      oddPage.all);
      const oddRequest = `${pathToFileURL(path.join(work, "odd")).href}/${kOddRequest}`;
      Check(requested.includes(oddRequest), `${oddPage.file}: requests its stylesheet as typed`,
            `expected ${oddRequest}\n  requested ${requested.join("\n            ")}`);
    } finally {
      await context.close();
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }

  if (failures) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
  console.log("browser: every page shows its scene text with velmora.css's span styles, and a " +
              "site page its linked line, numbers and both colour schemes; a linked site's links lead " +
              "where they say");
}

Main().catch((error) => {
  console.log(`FAILED: ${error.stack ?? error}`);
  process.exit(1);
});
