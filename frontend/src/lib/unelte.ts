// Tool labels and the reading of the tool calls stored with messages.
import type { Mesaj } from './tipuri';
import { lista, obiect, text } from './valori';

export const eticheteUnelte: Record<string, string> = {
  read_file: 'citește fișier',
  list_dir: 'listează',
  read_office: 'citește Office',
  read_pdf: 'citește PDF',
  view_image: 'se uită la imagine',
  watch_video: 'se uită la clip',
  transcribe: 'transcrie',
  search_knowledge: 'caută în knowledge base',
  list_sources: 'listează sursele',
  search_web: 'caută pe internet',
  fetch_page: 'deschide pagina',
  search_web_from_image: 'caută pe net după imagine',
  remember: 'notează în second brain',
  recall: 'își amintește din second brain',
  add_to_knowledge: 'adaugă în knowledge base',
  find_file: 'caută fișierul pe disc',
  write_file: 'scrie fișier',
  run_command: 'rulează',
  browser_navigate: 'deschide în browser',
  browser_snapshot: 'citește pagina',
  browser_click: 'dă clic',
  browser_type: 'scrie în pagină',
  browser_press_key: 'apasă o tastă',
  browser_select_option: 'alege din listă',
  browser_hover: 'trece cu mouse-ul',
  browser_navigate_back: 'înapoi',
  browser_take_screenshot: 'captură de ecran',
  browser_tabs: 'taburi',
  browser_file_upload: 'urcă fișierul',
  browser_wait_for: 'așteaptă',
  browser_close: 'închide browserul',
  write_word: 'scrie document Word',
  write_excel: 'scrie registru Excel',
  write_powerpoint: 'scrie prezentare PowerPoint',
  run_remote: 'rulează prin SSH',
};

export function etichetaUnealta(nume: string): string {
  return Object.prototype.hasOwnProperty.call(eticheteUnelte, nume) ? eticheteUnelte[nume] : nume;
}

export interface ApelUnealta {
  id: string;
  nume: string;
  argumente: string;
}

function json(v: unknown): unknown {
  if (typeof v !== 'string') return v;
  try {
    return JSON.parse(v);
  } catch {
    return null;
  }
}

// The calls an assistant message made: a list, or the JSON text of one; anything else is none.
export function apeluri(unelte: unknown): ApelUnealta[] {
  const v = json(unelte);
  if (!Array.isArray(v)) return [];
  const rezultat: ApelUnealta[] = [];
  for (const x of lista(v)) {
    const apel = obiect(x);
    const functie = obiect(apel?.function);
    if (!apel || !functie) continue;
    rezultat.push({ id: text(apel.id), nume: text(functie.name), argumente: text(functie.arguments) });
  }
  return rezultat;
}

// The id of the call that a tool message answers, "" when it has none.
export function raspundeLa(unelte: unknown): string {
  return text(obiect(json(unelte))?.id);
}

export function rezultateUnelte(mesaje: Mesaj[]): Map<string, string> {
  const m = new Map<string, string>();
  for (const x of mesaje) {
    if (x.rol !== 'tool') continue;
    const id = raspundeLa(x.unelte);
    if (id) m.set(id, x.text);
  }
  return m;
}

export function taie(s: string, max: number): string {
  const t = s.trim();
  return t.length > max ? t.slice(0, max) + '…' : t;
}
