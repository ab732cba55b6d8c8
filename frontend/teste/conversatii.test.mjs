import { describe, it } from 'node:test';
import { apeluri, assert, asteaptaSa, conversatie, deschide, emite, numar, seteaza } from './ajutor.mjs';

const hex = 'abcdef0123456789abcdef0123456789';

async function conversatieDeschisa(optiuni) {
  const p = await deschide(optiuni);
  await asteaptaSa(async () => (await apeluri(p, 'Mesaje')).length > 0, 'prima conversație deschisă');
  await p.locator('.panou .titlu-conv').waitFor();
  return p;
}

async function trimite(p, text) {
  const c = p.getByPlaceholder('Scrie un mesaj…');
  await c.fill(text);
  await c.press('Enter');
  await p.getByText('se gândește…').waitFor();
}

const ev = (p, payload, id = 'c1') => emite(p, 'velmora:' + id, payload);

describe('a streamed turn', () => {
  it('shows thinking, steps, text and notes, then reloads on "inchis"', async () => {
    const p = await conversatieDeschisa();
    await trimite(p, '  citește /etc/hosts  ');
    assert.deepEqual(await apeluri(p, 'Trimite'), [['c1', 'citește /etc/hosts']]);
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), true);
    await p.locator('.mesaj.utilizator', { hasText: 'citește /etc/hosts' }).waitFor();
    await p.getByRole('img', { name: 'lucrează' }).waitFor();
    await p.getByRole('button', { name: 'Oprește' }).waitFor();

    await ev(p, { tip: 'gandire', text: 'mă gândesc' });
    await p.getByText('gândește… 10 caractere').waitFor();
    await ev(p, { tip: 'unealta', unealta: 'read_file' });
    const pas = p.locator('.viu details').filter({ hasText: 'citește fișier' });
    await pas.getByText('lucrează…').waitFor();
    await pas.getByRole('img', { name: 'se încarcă' }).waitFor();
    assert.equal(await pas.evaluate((d) => d.open), true, 'a running step is open');
    await ev(p, { tip: 'rezultat', unealta: 'read_file', text: '127.0.0.1 localhost' });
    await pas.getByText('gata').waitFor();
    assert.equal(await pas.evaluate((d) => d.open), false, 'a finished step closes');
    for (const bucata of ['**Bun', '** venit', '\n\n- unu\n- doi']) await ev(p, { tip: 'text', text: bucata });
    await p.locator('.viu strong', { hasText: 'Bun' }).waitFor();
    await p.locator('.viu li', { hasText: 'doi' }).waitFor();
    assert.equal(
      await p.locator('.viu .text-viu .proza').last().locator('> :last-child').evaluate((e) => getComputedStyle(e, '::after').width),
      '7px',
      'the cursor follows the text',
    );
    await ev(p, { tip: 'context', text: 'am găsit 2 fragmente' });
    await ev(p, { tip: 'brain', text: 'notă din second brain' });
    await p.locator('.nota', { hasText: 'notă din second brain' }).waitFor();
    await ev(p, { tip: 'eroare', text: 'modelul a căzut' });
    await p.locator('.eroare-tura', { hasText: 'modelul a căzut' }).waitFor();
    await ev(p, { tip: 'oprit' });
    await p.locator('.eroare-tura').waitFor({ state: 'detached' });
    await ev(p, { tip: 'necunoscut', text: 'x' });

    await seteaza(p, 'Mesaje', {
      ok: [
        { id: 'm1', rol: 'user', text: 'citește /etc/hosts', creat: new Date().toISOString() },
        { id: 'm2', rol: 'assistant', text: 'Gata, l-am citit.', creat: new Date().toISOString() },
      ],
    });
    await seteaza(p, 'Conversatii', { ok: [conversatie('c1', 'Titlul nou dat de server')] });
    const inainte = await numar(p, 'Mesaje');
    await ev(p, { tip: 'inchis' });
    await p.getByText('Gata, l-am citit.').waitFor();
    await p.locator('.viu').waitFor({ state: 'detached' });
    await p.locator('.titlu-conv', { hasText: 'Titlul nou dat de server' }).waitFor();
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), false);
    assert.equal(await p.locator('[aria-live="polite"]').textContent(), 'Răspunsul agentului e gata.');
    assert.equal(await numar(p, 'Mesaje'), inainte + 1);
    await p.inchide();
  });

  it('reads the list and the messages again once the session is re-attached after an outage', async () => {
    const p = await conversatieDeschisa();
    await trimite(p, 'salut');
    // The turn ends as the service goes away: both reloads come back empty.
    await seteaza(p, 'Mesaje', { ok: [] });
    await seteaza(p, 'Conversatii', { ok: [] });
    await ev(p, { tip: 'inchis' });
    await p.getByText('Nicio conversație încă.').waitFor();
    await seteaza(p, 'Mesaje', { ok: [{ id: 'm1', rol: 'user', text: 'salut păstrat', creat: new Date().toISOString() }] });
    await seteaza(p, 'Conversatii', { ok: [conversatie('c1', 'Înapoi în listă')] });
    await emite(p, 'velmora:sesiune', { vie: true });
    await p.locator('.deschide', { hasText: 'Înapoi în listă' }).waitFor();
    await p.getByText('salut păstrat').waitFor();
    await p.locator('.titlu-conv', { hasText: 'Înapoi în listă' }).waitFor();
    await p.inchide();
  });

  it('releases a composer whose turn was lost with the service once the session is re-attached', async () => {
    const p = await conversatieDeschisa();
    await trimite(p, 'lucrează mult');
    await ev(p, { tip: 'text', text: 'încep' });
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), true);
    await seteaza(p, 'Mesaje', { ok: [{ id: 'm1', rol: 'user', text: 'lucrează mult', creat: new Date().toISOString() }] });
    await emite(p, 'velmora:sesiune', { vie: true });
    await p.getByRole('button', { name: 'Trimite' }).waitFor();
    await p.locator('.viu').waitFor({ state: 'detached' });
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), false);
    // The turn, if it still runs, ends as usual.
    await seteaza(p, 'Mesaje', {
      ok: [
        { id: 'm1', rol: 'user', text: 'lucrează mult', creat: new Date().toISOString() },
        { id: 'm2', rol: 'assistant', text: 'am terminat', creat: new Date().toISOString() },
      ],
    });
    await ev(p, { tip: 'inchis' });
    await p.getByText('am terminat').waitFor();
    await p.inchide();
  });

  it('completes the later of two running steps of one tool and ignores a result with no running step', async () => {
    const p = await conversatieDeschisa();
    await trimite(p, 'caută');
    await ev(p, { tip: 'rezultat', unealta: 'find_file', text: 'prea devreme' });
    await ev(p, { tip: 'unealta', unealta: 'find_file' });
    await ev(p, { tip: 'unealta', unealta: 'find_file' });
    await ev(p, { tip: 'rezultat', unealta: 'find_file', text: 'al doilea' });
    const pasi = p.locator('.viu details');
    await pasi.nth(1).getByText('gata').waitFor();
    assert.equal(await pasi.count(), 2);
    assert.equal(await pasi.nth(0).getByText('lucrează…').count(), 1);
    assert.equal(await pasi.nth(1).locator('pre').textContent(), 'al doilea');
    await ev(p, { tip: 'rezultat', unealta: 'read_file', text: 'fără pas' });
    await ev(p, { tip: 'unealta' });
    await ev(p, { tip: 'rezultat' });
    await pasi.nth(2).waitFor();
    assert.equal(await p.getByText('prea devreme').count(), 0);
    assert.equal(await p.getByText('fără pas').count(), 0);
    await p.inchide();
  });

  it('shows queue texts, turns stop into "Anulează" and shows a stop rejection', async () => {
    const p = await conversatieDeschisa({ raspunsuri: { Opreste: { err: 'nu pot opri acum' } } });
    await trimite(p, 'salut');
    await ev(p, { tip: 'coada', loc: 1 });
    await p.getByText('aștepți la rând, 1 cerere în față').waitFor();
    await p.getByRole('button', { name: 'Anulează' }).click();
    await p.locator('.eroare-tura', { hasText: 'nu pot opri acum' }).waitFor();
    assert.deepEqual(await apeluri(p, 'Opreste'), [['c1']]);
    await ev(p, { tip: 'coada', loc: 3 });
    await p.getByText('aștepți la rând, 3 cereri în față').waitFor();
    await ev(p, { tip: 'coada' });
    await p.getByRole('button', { name: 'Oprește' }).waitFor();
    assert.equal(await p.getByText('aștepți la rând').count(), 0);
    await p.inchide();
  });

  it('ignores events of another conversation and events with no live reply', async () => {
    const p = await conversatieDeschisa();
    await ev(p, { tip: 'text', text: 'fără răspuns viu' });
    await trimite(p, 'salut');
    await ev(p, { tip: 'text', text: 'din altă conversație' }, 'c2');
    await ev(p, null);
    await ev(p, 'text simplu');
    await p.evaluate(() => window.__falsa.emiteBrut('velmora:c1', '{stricat'));
    await ev(p, { tip: 'text', text: 'al meu' });
    await p.locator('.viu', { hasText: 'al meu' }).waitFor();
    assert.equal(await p.getByText('din altă conversație').count(), 0);
    assert.equal(await p.getByText('fără răspuns viu').count(), 0);
    await p.inchide();
  });

  it('shows a rejected send, then releases the composer when another conversation opens mid-turn', async () => {
    const p = await conversatieDeschisa({ raspunsuri: { Trimite: { err: 'serverul e ocupat' } } });
    await trimite(p, 'unu');
    await p.locator('.eroare-tura', { hasText: 'serverul e ocupat' }).waitFor();
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), false);

    await seteaza(p, 'Trimite', { ok: null });
    await trimite(p, 'doi');
    await ev(p, { tip: 'coada', loc: 2 });
    await p.locator('.deschide', { hasText: 'Rețeaua de acasă' }).click();
    await asteaptaSa(async () => (await apeluri(p, 'Mesaje')).some((a) => a[0] === 'c2'), 'Mesaje pentru c2');
    await p.getByRole('button', { name: 'Trimite' }).waitFor();
    assert.equal(await p.getByPlaceholder('Scrie un mesaj…').isDisabled(), false);
    assert.equal(await p.getByText('aștepți la rând').count(), 0);
    await ev(p, { tip: 'text', text: 'întârziat din c1' }, 'c1');
    await ev(p, { tip: 'inchis' }, 'c1');
    await new Promise((g) => setTimeout(g, 100));
    assert.equal(await p.getByText('întârziat din c1').count(), 0);
    await p.inchide();
  });
});

describe('stored messages', () => {
  const mesaje = [
    { id: 'u1', rol: 'user', text: 'rând unu\nrând doi <b>nu aldin</b>', creat: new Date().toISOString() },
    {
      id: 'a1',
      rol: 'assistant',
      text:
        'Uite: <img src=x onerror="window.__xss=1"> <script>window.__xss=2</script>\n\n' +
        '[rău](javascript:window.__xss=3) [bun](https://exemplu.ro/doc) [MARE](HTTPS://exemplu.ro/MARE)\n\n' +
        `![grafic](http://127.0.0.1:7788/captura/${hex}.png) ![iar](http://127.0.0.1:7788/captura/${hex}.png)\n\n` +
        `![lipsă](http://127.0.0.1:7788/captura/${hex.replace('a', 'b')}.jpg)`,
      creat: new Date().toISOString(),
      unelte: [
        { id: 't1', function: { name: 'read_file', arguments: '  {"path": "' + 'x'.repeat(120) + '"}  ' } },
        { id: 't2', function: { name: 'unealta_noua', arguments: '{}' } },
      ],
    },
    { id: 't1r', rol: 'tool', text: 'y'.repeat(5000), unelte: '{"id":"t1"}' },
    { id: 'a2', rol: 'assistant', text: 'fără unelte', unelte: '[{"id": "stricat"' },
    { id: 'a2', rol: 'assistant', text: 'același id, tot se vede' },
    { rol: 'assistant', text: 'fără id' },
  ];

  it('shows tool calls, cuts long results, and renders answers safely', async () => {
    const p = await conversatieDeschisa({
      raspunsuri: {
        Mesaje: { ok: mesaje },
        ImagineServer: [{ ok: 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', dupa: 100 }, { ok: '' }],
      },
    });
    await p.getByText('același id, tot se vede').waitFor();
    await p.getByText('fără id').waitFor();
    await p.locator('.utilizator .text-utilizator', { hasText: 'rând doi <b>nu aldin</b>' }).waitFor();

    const blocuri = p.locator('details.unealta');
    assert.equal(await blocuri.count(), 2, 'broken unelte show no calls');
    const primul = blocuri.nth(0);
    assert.equal(await primul.locator('.nume-unealta').textContent(), 'citește fișier');
    const argumente = await primul.locator('.argumente').textContent();
    assert.equal(argumente.length, 91);
    assert.ok(argumente.endsWith('…') && argumente.startsWith('{"path"'));
    assert.equal(await primul.locator('pre').textContent(), 'y'.repeat(3000) + '…');
    assert.equal(await blocuri.nth(1).locator('.nume-unealta').textContent(), 'unealta_noua');
    assert.equal(await blocuri.nth(1).locator('pre').textContent(), '');

    const raspuns = p.locator('.mesaj').nth(1);
    await raspuns.getByText('<script>window.__xss=2</script>').waitFor();
    assert.equal(await raspuns.locator('script, [onerror]').count(), 0);
    await asteaptaSa(async () => (await raspuns.locator('img[src^="data:image/png"]').count()) === 2, 'două imagini încărcate');
    assert.deepEqual(await apeluri(p, 'ImagineServer'), [[`http://127.0.0.1:7788/captura/${hex}.png`], [`http://127.0.0.1:7788/captura/${hex.replace('a', 'b')}.jpg`]]);
    await raspuns.locator('img[alt="lipsă — nu s-a putut încărca (se păstrează o zi)"]').waitFor();

    await raspuns.getByText('rău').click();
    await raspuns.getByRole('link', { name: 'bun' }).click();
    await raspuns.getByRole('link', { name: 'MARE' }).click();
    await raspuns.locator('img[alt="grafic"]').click();
    await asteaptaSa(async () => (await apeluri(p, 'DeschideLink')).length === 3, 'trei legături deschise');
    assert.deepEqual(await apeluri(p, 'DeschideLink'), [['https://exemplu.ro/doc'], ['HTTPS://exemplu.ro/MARE'], [`http://127.0.0.1:7788/captura/${hex}.png`]]);
    assert.equal(await p.evaluate(() => window.__xss), undefined, 'no script from an answer ran');
    assert.ok(p.url().startsWith('http://127.0.0.1'), 'the page did not navigate');
    await p.inchide();
  });
});

describe('conversation list', () => {
  const zi = 864e5;
  const lista = () => [
    conversatie('c1', 'Azi', { atinsa: new Date().toISOString() }),
    conversatie('c2', 'Acum o lună', { atinsa: new Date(Date.now() - 30 * zi).toISOString(), mod: 'auto' }),
    conversatie('c3', 'Acum cinci zile', { atinsa: new Date(Date.now() - 5 * zi).toISOString() }),
  ];

  it('groups by day, filters by title, creates, deletes and changes the open conversation', async () => {
    const p = await conversatieDeschisa({
      raspunsuri: {
        Conversatii: { ok: lista() },
        ConversatieNoua: { ok: conversatie('c9', 'Conversație nouă 9') },
        SchimbaConversatie: { ok: conversatie('c9', 'Conversație nouă 9', { mod: 'auto', acces: 'scriere' }) },
        ComutaGandirea: { ok: conversatie('c9', 'Conversație nouă 9', { mod: 'auto', acces: 'scriere', gandire: false }) },
      },
    });
    assert.deepEqual(await p.locator('.grupa').allTextContents(), ['Astăzi', '7 zile anterioare', 'Mai vechi']);
    await p.locator('.rand', { hasText: 'Acum o lună' }).getByText(/Velmora · auto · /).waitFor();
    await p.getByPlaceholder('Caută în conversații').fill('CINCI');
    assert.deepEqual(await p.locator('.grupa').allTextContents(), ['7 zile anterioare']);
    await p.getByPlaceholder('Caută în conversații').fill('nimic de găsit');
    await p.getByText('Nicio conversație încă.').waitFor();
    await p.getByPlaceholder('Caută în conversații').fill('');

    await p.locator('.sus').getByRole('button', { name: 'Conversație nouă' }).click();
    await p.locator('.titlu-conv', { hasText: 'Conversație nouă 9' }).waitFor();
    assert.deepEqual(await apeluri(p, 'ConversatieNoua'), [['velmora']]);
    await p.getByRole('button', { name: 'Citire & scriere' }).click();
    await p.getByText('poate scrie').waitFor();
    await p.getByRole('button', { name: 'Oprită' }).click();
    await p.getByText('fără gândire').waitFor();
    assert.deepEqual(await apeluri(p, 'SchimbaConversatie'), [['c9', '', '', '', 'scriere']]);
    assert.deepEqual(await apeluri(p, 'ComutaGandirea'), [['c9', false]]);
    await seteaza(p, 'SchimbaConversatie', { err: 'refuzat' });
    await p.getByRole('button', { name: 'Cere aprobare' }).click();
    await asteaptaSa(async () => (await apeluri(p, 'SchimbaConversatie')).length === 2, 'a doua schimbare');
    assert.deepEqual((await apeluri(p, 'SchimbaConversatie'))[1], ['c9', '', '', 'aprobare', '']);
    assert.equal(await p.getByRole('button', { name: 'Auto', exact: true }).getAttribute('aria-pressed'), 'true');

    await p.getByRole('button', { name: 'Șterge Conversație nouă 9' }).click();
    await p.locator('.titlu-conv', { hasText: 'Azi' }).waitFor();
    assert.deepEqual(await apeluri(p, 'StergeConversatie'), [['c9']]);
    await p.inchide();
  });

  it('shows the empty pane and creates from it when there is no conversation', async () => {
    const p = await deschide({ raspunsuri: { Conversatii: { ok: [] }, ConversatieNoua: { err: 'nu se poate acum' } } });
    await p.getByText('Pornește o conversație cu agentul. Poate citi fișiere, rula comenzi și căuta în knowledge base.').waitFor();
    await p.getByText('Nicio conversație încă.').waitFor();
    await p.locator('.bun-venit').getByRole('button', { name: 'Conversație nouă' }).click();
    await p.getByText('nu se poate acum').waitFor();
    await p.inchide();
  });
});
