// Starts `fenwara --serve` on a fresh data folder and drives Debian's Chromium.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type BrowserContext, type Page } from 'playwright-core';

export interface Server {
  url: string;
  origin: string;
  token: string;
  home: string;
  /** Runs SQL on the server's database file, for data no command makes. */
  sql(statement: string): string;
  /** Calls a command over HTTP, as the page would; rejects with the error text. */
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  stop(): Promise<void>;
}

const ADDRESS_LINE = /Fenwara: (http:\/\/127\.0\.0\.1:(\d+))\/\?token=([0-9a-f]+)/;

export function fenwaraBinary(): string {
  // Relative paths are taken from ui/, where `npm run test` runs.
  return resolve(process.env.FENWARA_BIN ?? '../build/fenwara');
}

export interface ServerOptions {
  /** Rewrites the command line, for a test file that must start the server inside a wrapper. */
  wrap?: (command: string, args: string[]) => [string, string[]];
}

export async function startServer(options: ServerOptions = {}): Promise<Server> {
  const home = mkdtempSync(join(tmpdir(), 'fenwara-e2e-'));
  const launch: [string, string[]] = [fenwaraBinary(), ['--serve', '--port', '0']];
  const [command, args] = options.wrap ? options.wrap(...launch) : launch;
  const child: ChildProcess = spawn(command, args, {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CONFIG_HOME: join(home, 'config') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (chunk) => (stderr += String(chunk)));

  const match = await new Promise<RegExpMatchArray>((resolveLine, reject) => {
    const timer = setTimeout(() => reject(new Error(`fenwara --serve printed no address in time\n${stderr}`)), 20_000);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`fenwara --serve exited with ${code}\n${stderr}`));
    });
    createInterface({ input: child.stdout! }).on('line', (line) => {
      const found = line.match(ADDRESS_LINE);
      if (found) {
        clearTimeout(timer);
        resolveLine(found);
      }
    });
  });
  const [, origin, , token] = match;

  return {
    url: `${origin}/?token=${token}`,
    origin,
    token,
    home,
    sql(statement: string): string {
      const database = join(home, 'data', 'com.tolmerin.fenwara', 'fenwara.db');
      return execFileSync('sqlite3', ['-cmd', '.timeout 5000', database, statement], { encoding: 'utf8' }).trim();
    },
    async call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      const response = await fetch(`${origin}/invoke/${encodeURIComponent(cmd)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Fenwara-Token': token },
        body: JSON.stringify(args),
      });
      const text = await response.text();
      if (!response.ok) throw text;
      return JSON.parse(text) as T;
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}

export interface Browser {
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

/** Headless Chromium with a profile of its own; never downloads a browser. */
export async function launchBrowser(): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), 'fenwara-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_BIN ?? '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1440, height: 900 },
    locale: 'fr-FR',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Where screenshots go for a person to look at; off unless asked for. */
export async function snapshot(page: Page, name: string): Promise<void> {
  const dir = process.env.FENWARA_SCREENSHOTS;
  if (!dir) return;
  await page.screenshot({ path: join(dir, `${name}.png`), fullPage: false });
}
