import { invoke } from './invoke';

/** Native open-file dialog; null when the user cancels. */
export async function selectFile(): Promise<string | null> {
  return invoke('select_file', {});
}

/** Native folder dialog; null when the user cancels. */
export async function selectFolder(): Promise<string | null> {
  return invoke('select_folder', {});
}
