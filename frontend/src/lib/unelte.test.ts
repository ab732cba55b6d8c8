import { describe, expect, it } from 'vitest';
import { apeluri, etichetaUnealta, rezultateUnelte, taie } from './unelte';

const apel = { id: 'c1', function: { name: 'read_file', arguments: '{"path":"/etc/hosts"}' } };

describe('tool calls of stored messages', () => {
  it.each([
    ['a list', [apel]],
    ['the JSON text of a list', JSON.stringify([apel])],
  ])('reads calls from %s', (_, unelte) => {
    expect(apeluri(unelte)).toEqual([{ id: 'c1', nume: 'read_file', argumente: '{"path":"/etc/hosts"}' }]);
  });

  it.each([
    ['missing', undefined],
    ['not JSON', '[{"id": '],
    ['a record instead of a list', JSON.stringify(apel)],
    ['a number', 7],
    ['null', null],
  ])('reads no calls when unelte is %s', (_, unelte) => {
    expect(apeluri(unelte)).toEqual([]);
  });

  it('skips entries of the wrong shape and keeps the good ones', () => {
    expect(apeluri([null, 'x', { id: 'a' }, { id: 'b', function: 3 }, apel]).map((a) => a.id)).toEqual(['c1']);
  });

  it('maps answered call ids to the tool messages texts, ignoring broken ones', () => {
    const m = rezultateUnelte([
      { id: '1', rol: 'tool', text: 'din listă', unelte: { id: 'c1' } },
      { id: '2', rol: 'tool', text: 'din text', unelte: '{"id":"c2"}' },
      { id: '3', rol: 'tool', text: 'stricat', unelte: '{nu' },
      { id: '4', rol: 'assistant', text: 'nu e unealtă', unelte: { id: 'c4' } },
    ]);
    expect(Object.fromEntries(m)).toEqual({ c1: 'din listă', c2: 'din text' });
  });
});

describe('labels and cuts', () => {
  it('labels known tools and shows unknown names as they are', () => {
    expect(etichetaUnealta('write_file')).toBe('scrie fișier');
    expect(etichetaUnealta('unealta_noua')).toBe('unealta_noua');
    expect(etichetaUnealta('toString')).toBe('toString');
  });

  it('trims and cuts with an ellipsis only past the limit', () => {
    expect(taie('  abc  ', 3)).toBe('abc');
    expect(taie('x'.repeat(5000), 3000)).toBe('x'.repeat(3000) + '…');
  });
});
