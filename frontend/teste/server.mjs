// A small static server for the built page, on a free loopback port.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const tipuri = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export async function pornesteServer(dosar) {
  const server = createServer(async (cerere, raspuns) => {
    const cale = normalize(decodeURIComponent(new URL(cerere.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const fisier = join(dosar, cale === '/' ? 'index.html' : cale);
    if (!fisier.startsWith(dosar)) {
      raspuns.writeHead(403).end();
      return;
    }
    try {
      const date = await readFile(fisier);
      raspuns.writeHead(200, { 'content-type': tipuri[extname(fisier)] ?? 'application/octet-stream' });
      raspuns.end(date);
    } catch {
      raspuns.writeHead(404).end();
    }
  });
  await new Promise((gata) => server.listen(0, '127.0.0.1', gata));
  return { adresa: `http://127.0.0.1:${server.address().port}/`, inchide: () => new Promise((g) => server.close(g)) };
}
