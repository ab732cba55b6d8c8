// npm peers, one run each: node peers.mjs mammoth|officeparser|sheetjs FILE
import { readFileSync } from "node:fs";

const [fel, cale] = process.argv.slice(2);
const t0 = performance.now();
let n = 0;
if (fel === "mammoth") {
  const mammoth = (await import("mammoth")).default;
  n = (await mammoth.extractRawText({ path: cale })).value.length;
} else if (fel === "officeparser") {
  const op = (await import("officeparser")).default;
  n = (await op.parseOfficeAsync(cale)).length;
} else if (fel === "sheetjs") {
  const XLSX = (await import("xlsx")).default;
  const wb = XLSX.read(readFileSync(cale), { sheetRows: 500 });
  for (const nume of wb.SheetNames) n += XLSX.utils.sheet_to_csv(wb.Sheets[nume]).length;
}
console.log(`${fel} ${n} ${((performance.now() - t0) / 1000).toFixed(3)} s`);
