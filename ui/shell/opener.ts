import { invoke } from '../api/invoke';

/** Opens a web, mail or telephone address with the system's default handler. */
export function openUrl(url: string, withProgram?: string): Promise<void> {
  return invoke('plugin:opener|open_url', { url, with: withProgram });
}

/** Opens a file with the system's default program (receipts and signatures only). */
export function openPath(path: string, withProgram?: string): Promise<void> {
  return invoke('plugin:opener|open_path', { path, with: withProgram });
}

/** The application's version, as the shell reports it. */
export function appVersion(): Promise<string> {
  return invoke('plugin:app|version', {});
}
