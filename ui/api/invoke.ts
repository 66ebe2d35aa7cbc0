// The one door to the back end: the bridge object that the desktop shell (or
// `fenwara --serve`) places on the page answers every command with a promise.

export type CommandArgs = Record<string, unknown>;

export interface FenwaraBridge {
  invoke(cmd: string, args: CommandArgs, options?: unknown): Promise<unknown>;
}

declare global {
  // eslint-disable-next-line no-var
  var __FENWARA__: FenwaraBridge | undefined;
}

/**
 * Calls a command. Resolves with its JSON value; rejects with the error text
 * as the back end wrote it. Nothing is cached, retried or caught here.
 */
export function invoke<T = unknown>(cmd: string, args: CommandArgs = {}, options?: unknown): Promise<T> {
  const bridge = globalThis.__FENWARA__;
  if (!bridge) return Promise.reject('Fenwara bridge unavailable');
  return bridge.invoke(cmd, args, options) as Promise<T>;
}
