// Answers are Markdown written by a model that reads files and web pages: anything in them may
// be hostile. Raw HTML is shown as text, and the produced HTML goes through a whitelist so that
// no script, event handler or script URL from an answer ever reaches the page.
import { Marked } from 'marked';

function escapeaza(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const marcaj = new Marked({
  gfm: true,
  breaks: true,
  renderer: {
    html({ text }) {
      return escapeaza(text);
    },
  },
});

// Markdown to HTML, before the whitelist. A renderer failure falls back to the text itself.
export function randeazaMarkdown(text: string): string {
  try {
    const html = marcaj.parse(text, { async: false });
    return typeof html === 'string' ? html : String(text).replace(/</g, '&lt;');
  } catch {
    return String(text).replace(/</g, '&lt;');
  }
}

const etichetePermise = new Set([
  'p', 'br', 'hr', 'strong', 'em', 'del', 's', 'code', 'pre', 'blockquote', 'ul', 'ol', 'li',
  'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'a', 'img',
  'input', 'span', 'sup', 'sub',
]);

// Elements whose content must go with them, not be kept as text.
const eticheteAruncate = new Set(['script', 'style', 'iframe', 'object', 'embed', 'noscript', 'template', 'svg', 'math']);

const atributePermise: Record<string, Set<string>> = {
  a: new Set(['href', 'title']),
  img: new Set(['src', 'alt', 'title']),
  ol: new Set(['start']),
  th: new Set(['align']),
  td: new Set(['align']),
  input: new Set(['type', 'checked', 'disabled']),
  code: new Set(['class']),
};

function schema(adresa: string): string | null {
  // Browsers ignore control characters and spaces inside a scheme ("java\tscript:"); the
  // renderer percent-encodes them, so look at the decoded form too.
  let decodata = adresa;
  try {
    decodata = decodeURIComponent(adresa);
  } catch {
    decodata = adresa;
  }
  const curata = decodata.replace(/[\u0000-\u0020\u007f]/g, '');
  const m = /^([a-z][a-z0-9+.-]*):/i.exec(curata);
  return m ? m[1].toLowerCase() : null;
}

function legaturaSigura(href: string): boolean {
  const s = schema(href);
  return s === null || s === 'http' || s === 'https' || s === 'mailto';
}

function imagineSigura(src: string): boolean {
  const s = schema(src);
  if (s === 'http' || s === 'https') return true;
  return s === 'data' && /^data:image\/(png|jpeg|gif|webp);/i.test(src.trim());
}

// An image stored by the service: http(s), path ending in /captura/<32 hex>.png or .jpg.
export function esteCaptura(src: string): boolean {
  let url: URL;
  try {
    url = new URL(src);
  } catch {
    return false;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return false;
  return /\/captura\/[0-9a-f]{32}\.(png|jpg)$/.test(url.pathname);
}

function curataElement(el: Element): void {
  const eticheta = el.tagName.toLowerCase();
  const permise = atributePermise[eticheta];
  for (const atribut of Array.from(el.attributes)) {
    if (!permise || !permise.has(atribut.name.toLowerCase())) el.removeAttribute(atribut.name);
  }
  if (eticheta === 'a') {
    const href = el.getAttribute('href');
    if (href !== null && !legaturaSigura(href)) el.removeAttribute('href');
  } else if (eticheta === 'img') {
    const src = el.getAttribute('src');
    if (src !== null && !imagineSigura(src)) el.removeAttribute('src');
    else if (src !== null && esteCaptura(src)) {
      // Server images are fetched by the native side; the browser must not load them itself.
      el.removeAttribute('src');
      el.setAttribute('data-captura', src);
      el.setAttribute('class', 'captura');
    }
  } else if (eticheta === 'input') {
    if ((el.getAttribute('type') ?? '').toLowerCase() !== 'checkbox') el.remove();
    else el.setAttribute('disabled', '');
  } else if (eticheta === 'code') {
    const c = el.getAttribute('class');
    if (c !== null && !/^language-[\w+#.-]*$/.test(c)) el.removeAttribute('class');
  }
}

function curataNod(parinte: Node): void {
  for (const copil of Array.from(parinte.childNodes)) {
    if (copil.nodeType === 8) {
      copil.remove();
      continue;
    }
    if (copil.nodeType !== 1) continue;
    const el = copil as Element;
    const eticheta = el.tagName.toLowerCase();
    if (eticheteAruncate.has(eticheta)) {
      el.remove();
      continue;
    }
    curataNod(el);
    if (!etichetePermise.has(eticheta)) {
      el.replaceWith(...Array.from(el.childNodes));
      continue;
    }
    curataElement(el);
  }
}

// Keeps only the markup that the renderer itself produces, with safe addresses; server images
// lose their src and keep the address in data-captura.
export function fragmentCurat(html: string, doc: Document = document): DocumentFragment {
  const sablon = doc.createElement('template');
  sablon.innerHTML = html;
  curataNod(sablon.content);
  return sablon.content;
}

export function curataHtml(html: string, doc: Document = document): string {
  const f = fragmentCurat(html, doc);
  const d = doc.createElement('div');
  d.appendChild(f);
  return d.innerHTML;
}

export function htmlSigur(text: string, doc: Document = document): string {
  return curataHtml(randeazaMarkdown(text), doc);
}

// The rendered and cleaned nodes of a Markdown text, ready to insert.
export function fragmentSigur(text: string, doc: Document = document): DocumentFragment {
  return fragmentCurat(randeazaMarkdown(text), doc);
}

// Splits a growing text at blank lines outside fenced code, so that a live reply re-renders only
// its last block while the earlier ones stay as they were.
export function imparteInBlocuri(text: string): string[] {
  const blocuri: string[] = [];
  let inceput = 0;
  let inCod = false;
  let pozitie = 0;
  let golAnterior = false;
  while (pozitie <= text.length) {
    let sfarsit = text.indexOf('\n', pozitie);
    if (sfarsit < 0) sfarsit = text.length;
    const rand = text.slice(pozitie, sfarsit);
    const gol = rand.trim() === '';
    if (!inCod && golAnterior && !gol && pozitie > inceput) {
      blocuri.push(text.slice(inceput, pozitie));
      inceput = pozitie;
    }
    if (/^ {0,3}(```|~~~)/.test(rand)) inCod = !inCod;
    golAnterior = gol && !inCod;
    pozitie = sfarsit + 1;
  }
  if (inceput < text.length || blocuri.length === 0) blocuri.push(text.slice(inceput));
  return blocuri;
}
