import { describe, expect, it } from 'vitest';
import { folderAprobare, randuriDiff } from './aprobare';

describe('folderAprobare', () => {
  it.each([
    ['write_file', '/home/u/note.txt', '/home/u/'],
    ['write_file', 'C:\\lucru\\a.txt', 'C:\\lucru\\'],
    ['write_file', '/tmp/a/b.txt', '/tmp/a/'],
    ['write_file', 'C:\\x/y\\z.txt', 'C:\\x/y\\'],
    ['write_file', 'nota.txt', ''],
    ['write_file', undefined, ''],
    ['run_command', '/tmp/a/b.sh', ''],
    ['write_word', '/tmp/a/b.docx', ''],
  ])('%s on %j gives %j', (unealta, tinta, folder) => {
    expect(folderAprobare({ id: 'x', unealta, tinta })).toBe(folder);
  });
});

describe('randuriDiff', () => {
  it('marks added and removed lines and gives one empty row for an empty diff', () => {
    expect(randuriDiff('+nou\n-vechi\n la fel')).toEqual([
      { text: '+nou', fel: 'adaugat' },
      { text: '-vechi', fel: 'sters' },
      { text: ' la fel', fel: 'neschimbat' },
    ]);
    expect(randuriDiff('')).toEqual([{ text: '', fel: 'neschimbat' }]);
    expect(randuriDiff(undefined)).toEqual([{ text: '', fel: 'neschimbat' }]);
  });
});
