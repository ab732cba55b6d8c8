// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { curataHtml, esteCaptura, htmlSigur, imparteInBlocuri, randeazaMarkdown } from './markdown';

const hex = '0123456789abcdef0123456789abcdef';

function fragment(html: string): HTMLElement {
  const d = document.createElement('div');
  d.innerHTML = html;
  return d;
}

describe('randeazaMarkdown', () => {
  it('uses GitHub syntax and turns single line breaks into breaks', () => {
    const html = randeazaMarkdown('rând unu\nrând doi\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n~~tăiat~~');
    expect(html).toContain('rând unu<br>rând doi');
    expect(html).toContain('<table>');
    expect(html).toContain('<del>tăiat</del>');
  });

  it('shows raw HTML as text, block and inline', () => {
    const el = fragment(htmlSigur('<div class="x">bloc</div>\n\ntext cu <b>aldin</b> și <script>alert(1)</script>'));
    expect(el.querySelector('div, b, script')).toBeNull();
    expect(el.textContent).toContain('<div class="x">bloc</div>');
    expect(el.textContent).toContain('<b>aldin</b>');
    expect(el.textContent).toContain('<script>alert(1)</script>');
  });
});

describe('curataHtml', () => {
  it.each([
    ['javascript link', '[clic](javascript:alert(1))'],
    ['javascript link with a tab and capitals', '[clic](<JaVa\tScRiPt:alert(1)>)'],
    ['javascript autolink', '<javascript:alert(1)> clic'],
    ['javascript reference link', '[clic][r]\n\n[r]: javascript:alert(1)'],
    ['vbscript link', '[clic](vbscript:msgbox)'],
    ['data link', '[clic](data:text/html,<script>alert(1)</script>)'],
  ])('drops the address of a %s and keeps its text', (_, md) => {
    const el = fragment(htmlSigur(md));
    expect(el.querySelector('a[href]')).toBeNull();
    expect(el.textContent).toContain('clic');
  });

  it('keeps http, https and mailto links', () => {
    const el = fragment(htmlSigur('[a](https://x.ro/a) [b](HTTP://y.ro) [c](mailto:ion@x.ro)'));
    expect(Array.from(el.querySelectorAll('a')).map((a) => a.getAttribute('href'))).toEqual([
      'https://x.ro/a',
      'HTTP://y.ro',
      'mailto:ion@x.ro',
    ]);
  });

  it('removes event handlers, unknown attributes and dangerous elements from any markup', () => {
    const curat = curataHtml(
      '<p onclick="x()" style="color:red">a<img src="https://x.ro/a.png" onerror="alert(1)" alt="poză"></p>' +
        '<script>alert(1)</script><iframe src="https://rau.ro"></iframe><div onmouseover="y()">b</div>' +
        '<a href="https://x.ro" target="_blank" onclick="z()">c</a><!-- comentariu -->',
    );
    expect(curat).not.toMatch(/on\w+=|style=|target=|<script|<iframe|<div|alert|comentariu/);
    const el = fragment(curat);
    expect(el.querySelector('img')?.getAttribute('src')).toBe('https://x.ro/a.png');
    expect(el.querySelector('img')?.getAttribute('alt')).toBe('poză');
    expect(el.textContent).toBe('abc');
  });

  it('keeps only checkbox inputs, always disabled', () => {
    const el = fragment(curataHtml('<input type="checkbox" checked><input type="text" value="x">'));
    expect(el.querySelectorAll('input').length).toBe(1);
    expect(el.querySelector('input')?.hasAttribute('disabled')).toBe(true);
  });

  it('refuses image sources other than http(s) and raster data images', () => {
    const el = fragment(curataHtml('<img src="javascript:alert(1)"><img src="data:image/svg+xml;base64,AA"><img src="data:image/png;base64,AA">'));
    expect(Array.from(el.querySelectorAll('img')).map((i) => i.getAttribute('src'))).toEqual([null, null, 'data:image/png;base64,AA']);
  });
});

describe('server images in rendered Markdown', () => {
  it.each([
    [`http://10.0.0.5:7788/captura/${hex}.png`, true],
    [`https://srv.ro/api/captura/${hex}.jpg`, true],
    [`https://srv.ro/captura/${hex}.png?v=1`, true],
    [`https://srv.ro/captura/${hex.toUpperCase()}.png`, false],
    [`https://srv.ro/captura/${hex.slice(1)}.png`, false],
    [`https://srv.ro/captura/${hex}.gif`, false],
    [`https://srv.ro/capturi/${hex}.png`, false],
    [`ftp://srv.ro/captura/${hex}.png`, false],
    [`/captura/${hex}.png`, false],
  ])('%s is a server image: %s', (adresa, asteptat) => {
    expect(esteCaptura(adresa)).toBe(asteptat);
  });

  it('moves the address of a server image to data-captura and leaves other images alone', () => {
    const url = `http://127.0.0.1:7788/captura/${hex}.png`;
    const el = fragment(htmlSigur(`![grafic](${url})\n\n![alta](https://x.ro/poza.png)`));
    const [captura, alta] = Array.from(el.querySelectorAll('img'));
    expect(captura.hasAttribute('src')).toBe(false);
    expect(captura.getAttribute('data-captura')).toBe(url);
    expect(captura.getAttribute('alt')).toBe('grafic');
    expect(captura.classList.contains('captura')).toBe(true);
    expect(alta.getAttribute('src')).toBe('https://x.ro/poza.png');
    expect(alta.hasAttribute('data-captura')).toBe(false);
  });
});

describe('imparteInBlocuri', () => {
  it('splits at blank lines but not inside fenced code', () => {
    const text = 'unu\ndoi\n\ntrei\n\n```\ncod\n\nmai mult cod\n```\n\npatru';
    expect(imparteInBlocuri(text)).toEqual(['unu\ndoi\n\n', 'trei\n\n', '```\ncod\n\nmai mult cod\n```\n\n', 'patru']);
  });

  it('gives the whole text back when joined, for texts of every shape', () => {
    for (const text of ['', '\n\n', 'a', 'a\n\n\n\nb\n', '```\nneînchis\n\nx', '   \n\nx']) {
      expect(imparteInBlocuri(text).join('')).toBe(text);
    }
  });
});
