import { describe, it } from 'node:test';
import { apeluri, assert, asteaptaSa, deschide, emite, seteaza } from './ajutor.mjs';

const scriere = {
  id: 'a1',
  unealta: 'write_file',
  titlu: 'Scrie /tmp/a/b.txt',
  tinta: '/tmp/a/b.txt',
  diff: '@@ -1 +1 @@\n-vechi\n+nou\n+încă unul\n la fel',
  adaugate: 2,
  sterse: 1,
};
const comanda = { id: 'a2', unealta: 'run_command', titlu: 'Rulează ls -la', tinta: 'ls -la /tmp' };

async function cuAprobare(cerere) {
  const p = await deschide();
  await p.locator('.titlu-conv').waitFor();
  await emite(p, 'velmora:aprobare', cerere);
  await p.getByRole('dialog').waitFor();
  return p;
}

const raspunsuri = (p) => apeluri(p, 'RaspundeAprobare');

describe('approval prompt', () => {
  it('shows a file write with its changes and sends the folder only when the box is checked', async () => {
    const p = await cuAprobare(scriere);
    const d = p.getByRole('dialog');
    await d.getByText('Aprobare necesară').waitFor();
    await d.getByText('Agentul vrea să scrie un fișier pe disc.').waitFor();
    await d.getByText('Modificări').waitFor();
    assert.equal(await d.locator('.plus').textContent(), '+2');
    assert.equal(await d.locator('.minus').textContent(), '−1');
    assert.deepEqual(await d.locator('.diff .rand').evaluateAll((r) => r.map((x) => x.className.replace(/ svelte-\w+/, ''))), [
      'rand neschimbat', 'rand sters', 'rand adaugat', 'rand adaugat', 'rand neschimbat',
    ]);
    await d.getByText('Aprobă automat scrierile în').waitFor();
    assert.equal(await d.locator('.automat .mono').textContent(), '/tmp/a/');
    await d.getByRole('checkbox').check();
    await d.getByRole('button', { name: 'Aprobă' }).click();
    await d.waitFor({ state: 'detached' });
    assert.deepEqual(await raspunsuri(p), [['a1', true, '/tmp/a/']]);

    await emite(p, 'velmora:aprobare', { ...scriere, id: 'a3' });
    await p.getByRole('dialog').getByRole('button', { name: 'Aprobă' }).click();
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    assert.deepEqual((await raspunsuri(p))[1], ['a3', true, ''], 'a new prompt starts unchecked');
    await p.inchide();
  });

  it('shows a command without changes or folder box, and refuses with Escape', async () => {
    const p = await cuAprobare(comanda);
    const d = p.getByRole('dialog');
    await d.getByText('Agentul vrea să ruleze o comandă în terminal.').waitFor();
    assert.equal(await d.getByText('Modificări').count(), 0);
    assert.equal(await d.getByRole('checkbox').count(), 0);
    await p.keyboard.press('Enter');
    await new Promise((g) => setTimeout(g, 100));
    assert.deepEqual(await raspunsuri(p), [], 'plain Enter does nothing');
    await p.keyboard.press('Escape');
    await d.waitFor({ state: 'detached' });
    assert.deepEqual(await raspunsuri(p), [['a2', false, '']]);
    await p.inchide();
  });

  it('approves with Control+Enter or Command+Enter wherever the key is pressed', async () => {
    const p = await cuAprobare({ ...scriere, tinta: 'nota.txt' });
    assert.equal(await p.getByRole('dialog').getByRole('checkbox').count(), 0, 'no folder for a bare name');
    await p.getByPlaceholder('Scrie un mesaj…').evaluate((t) =>
      t.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true })),
    );
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    await emite(p, 'velmora:aprobare', { ...comanda, id: 'a4' });
    await p.getByRole('dialog').waitFor();
    await p.keyboard.press('Meta+Enter');
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    assert.deepEqual(await raspunsuri(p), [['a1', true, ''], ['a4', true, '']]);
    assert.deepEqual(await apeluri(p, 'Trimite'), [], 'the key did not send a message');
    await p.inchide();
  });

  it('keeps the focus inside while shown and shows only the latest of two requests', async () => {
    const p = await cuAprobare(scriere);
    await emite(p, 'velmora:aprobare', comanda);
    const d = p.getByRole('dialog');
    await d.getByText('Rulează ls -la').first().waitFor();
    assert.equal(await d.getByText('Scrie /tmp/a/b.txt').count(), 0);
    for (let i = 0; i < 5; i++) {
      await p.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
      assert.equal(await p.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), true);
    }
    await p.getByPlaceholder('Caută în conversații').evaluate((e) => e.focus());
    assert.equal(await p.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), true, 'focus cannot leave');
    await p.inchide();
  });

  it('shows a request with only an id, ignores one without, and closes even when the answer fails', async () => {
    const p = await deschide();
    await p.locator('.titlu-conv').waitFor();
    await emite(p, 'velmora:aprobare', { unealta: 'write_file', titlu: 'fără id' });
    await emite(p, 'velmora:aprobare', null);
    await new Promise((g) => setTimeout(g, 100));
    assert.equal(await p.getByRole('dialog').count(), 0);
    await seteaza(p, 'RaspundeAprobare', { err: 'cererea nu mai există' });
    await emite(p, 'velmora:aprobare', { id: 'gol' });
    const d = p.getByRole('dialog');
    await d.getByText('Agentul vrea să ruleze o comandă în terminal.').waitFor();
    await d.getByRole('button', { name: 'Respinge' }).click();
    await d.waitFor({ state: 'detached' });
    assert.deepEqual(await raspunsuri(p), [['gol', false, '']]);
    await p.inchide();
  });

  it('is dropped without an answer when the screen goes', async () => {
    const p = await cuAprobare(scriere);
    await p.keyboard.press('Escape');
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    await emite(p, 'velmora:aprobare', { ...scriere, id: 'a9' });
    await p.getByRole('dialog').waitFor();
    await p.getByRole('dialog').evaluate(() => document.querySelector('.antet button.tab:nth-child(3)').click());
    await p.getByRole('dialog').waitFor({ state: 'detached' });
    await emite(p, 'velmora:aprobare', { ...scriere, id: 'a10' });
    await new Promise((g) => setTimeout(g, 100));
    assert.equal(await p.getByRole('dialog').count(), 0, 'no prompt without the conversation screen');
    await asteaptaSa(async () => (await raspunsuri(p)).length === 1, 'un singur răspuns');
    await p.inchide();
  });
});
