// pptxgenjs peer: the same slides (title and bullets with levels) from the tool's JSON.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(process.argv[2] + "/");
const PptxGenJS = require("pptxgenjs");
const { slides } = JSON.parse(readFileSync(process.argv[3], "utf8"));

const pptx = new PptxGenJS();
pptx.layout = "LAYOUT_WIDE";
for (const s of slides) {
  const slide = pptx.addSlide();
  slide.addText(s.title, { x: 0.9, y: 0.4, w: 11.5, h: 1.4, fontSize: 40 });
  const linii = s.bullets.map((b) => {
    let nivel = 0;
    while (b.startsWith("  ")) { b = b.slice(2); nivel++; }
    return { text: b.replace(/^[-*•\s]+/, ""), options: { bullet: true, indentLevel: nivel, breakLine: true } };
  });
  slide.addText(linii, { x: 0.9, y: 2.0, w: 11.5, h: 4.8, fontSize: 24 });
}
await pptx.writeFile({ fileName: process.argv[4] });
