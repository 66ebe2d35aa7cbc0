// Reads where the latest call wins. A page asks the back end again when the user changes a
// choice (another import, another building, another tenant); answers come back in any order,
// and one that arrives after a newer request was sent would show the rows of the previous
// choice. Every page drops such answers through a line of this module, the list-and-detail
// machine included.

/** How a read ended, as its caller sees it. */
export type Answer<T> =
  | { kind: 'value'; value: T }
  | { kind: 'failure'; reason: unknown }
  /** A later read of the same line started meanwhile, or the line was closed: its answer counts for nothing. */
  | { kind: 'overtaken' };

/** One stream of reads of a page (its list, its detail…): only the latest read's answer counts. */
export interface LatestLine {
  /** Runs `read` and answers how it ended; a read overtaken before it ended answers `overtaken`, whatever it got. */
  run<T>(read: () => Promise<T>): Promise<Answer<T>>;
  /**
   * Runs `read`; its value goes to `apply` and its failure to `failed`, each only while no later read
   * started. Answers whether the value was applied.
   */
  apply<T>(read: () => Promise<T>, apply: (value: T) => void, failed?: (reason: unknown) => void): Promise<boolean>;
  /** Makes the running read (if any) count for nothing, as a page does when it clears what it showed. */
  drop(): void;
  /** Drops the running read and every later one: the page is gone. */
  close(): void;
}

export function latestLine(): LatestLine {
  let ticket = 0;
  let closed = false;

  const run = async <T>(read: () => Promise<T>): Promise<Answer<T>> => {
    const mine = ++ticket;
    const current = () => !closed && mine === ticket;
    try {
      const value = await read();
      return current() ? { kind: 'value', value } : { kind: 'overtaken' };
    } catch (reason) {
      return current() ? { kind: 'failure', reason } : { kind: 'overtaken' };
    }
  };

  return {
    run,
    async apply(read, apply, failed) {
      const answer = await run(read);
      if (answer.kind === 'value') {
        apply(answer.value);
        return true;
      }
      if (answer.kind === 'failure') failed?.(answer.reason);
      return false;
    },
    drop() {
      ticket += 1;
    },
    close() {
      closed = true;
    },
  };
}
