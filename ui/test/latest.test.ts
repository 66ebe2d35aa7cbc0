import { describe, expect, it } from 'vitest';
import { latestLine, type Answer } from '../shell/latest';
import { deferred } from './deferred';

describe('a line of reads where the latest wins', () => {
  it('answers the latest read, whichever answer comes first', async () => {
    for (const order of [
      ['first', 'second'],
      ['second', 'first'],
    ]) {
      const line = latestLine();
      const first = deferred<string>();
      const second = deferred<string>();
      const answers = [line.run(() => first.promise), line.run(() => second.promise)];
      for (const which of order) (which === 'first' ? first : second).resolve(`rows of the ${which} choice`);
      expect(await Promise.all(answers)).toEqual<Answer<string>[]>([
        { kind: 'overtaken' },
        { kind: 'value', value: 'rows of the second choice' },
      ]);
    }
  });

  it('keeps quiet about an overtaken failure and reports the latest one', async () => {
    const line = latestLine();
    const failures: unknown[] = [];
    const overtaken = line.apply(
      () => Promise.reject(new Error('old')),
      () => undefined,
      (e) => failures.push(e),
    );
    const latest = line.apply(
      () => Promise.reject(new Error('new')),
      () => undefined,
      (e) => failures.push(e),
    );
    expect(await Promise.all([overtaken, latest])).toEqual([false, false]);
    expect(failures).toEqual([new Error('new')]);
  });

  it('applies only the latest value and says so', async () => {
    const line = latestLine();
    const shown: number[] = [];
    const slow = deferred<number>();
    const first = line.apply(
      () => slow.promise,
      (v) => shown.push(v),
    );
    const second = line.apply(
      () => Promise.resolve(2),
      (v) => shown.push(v),
    );
    slow.resolve(1);
    expect(await Promise.all([first, second])).toEqual([false, true]);
    expect(shown).toEqual([2]);
  });

  it('drops a running read on demand, and every read once closed', async () => {
    const line = latestLine();
    const running = line.run(() => Promise.resolve('rows of a cleared list'));
    line.drop();
    expect(await running).toEqual({ kind: 'overtaken' });
    expect(await line.run(() => Promise.resolve('after the drop'))).toEqual({ kind: 'value', value: 'after the drop' });
    const pending = line.run(() => Promise.resolve('late'));
    line.close();
    expect(await pending).toEqual({ kind: 'overtaken' });
    expect(await line.run(() => Promise.resolve('after the page left'))).toEqual({ kind: 'overtaken' });
  });

  it('keeps lines apart: a read on one never overtakes another', async () => {
    const transactions = latestLine();
    const rules = latestLine();
    const slow = deferred<string>();
    const a = transactions.run(() => slow.promise);
    const b = rules.run(() => Promise.resolve('rules'));
    slow.resolve('transactions');
    expect(await Promise.all([a, b])).toEqual([
      { kind: 'value', value: 'transactions' },
      { kind: 'value', value: 'rules' },
    ]);
  });
});
