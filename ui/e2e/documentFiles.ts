// Files made by a browser test for the documents pages to store, and local day texts.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/** Writes a small file under the server's home folder; answers its path. */
export function makeFile(home: string, name: string, text = `%PDF ${name}`): string {
  const folder = join(home, 'incoming');
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, text);
  return path;
}

/** The local day `offset` days from today, "YYYY-MM-DD". */
export function dayFromToday(offset: number): string {
  const day = new Date();
  day.setDate(day.getDate() + offset);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}
