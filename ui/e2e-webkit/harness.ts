// Starts the real window (`fenwara --automation`) through WebKitGTK's WebDriver server, on a
// fresh data folder and a C-locale desktop, and drives it with selenium-webdriver.
import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Builder, By, Capabilities, Key, until, type WebDriver, type WebElement } from 'selenium-webdriver';
import { paletteEntries } from '../shell/paletteModel';
import { fenwaraBinary } from '../e2e/harness';

export interface WindowApp {
  driver: WebDriver;
  home: string;
  /** Calls a command through the page's bridge, as the page would; rejects with the error text. */
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** The environment the driver started the program with. */
  programEnvironment(): Record<string, string>;
  /** The page's console lines at the error level since the window started, uncaught errors among them. */
  consoleErrors(): string[];
  close(): Promise<void>;
}

const DRIVER = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() =>
        typeof address === 'object' && address ? resolvePort(address.port) : reject(new Error('no port')),
      );
    });
  });
}

async function waitForDriver(url: string, driver: ChildProcess, output: () => string): Promise<void> {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}\n${output()}`);
    try {
      if ((await fetch(`${url}/status`)).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not answer in time\n${output()}`);
}

// A driven window prints its page's console as "[where: ]CONSOLE <source> <level> <text>".
const CONSOLE_ERROR = /CONSOLE (?:[A-Z]+ )?ERROR /;

/** The processes started under `pid` (the program and WebKit's own), read from /proc. */
function descendantsOf(pid: number): number[] {
  let children: number[] = [];
  try {
    children = readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number),
    );
  } catch {
    // already gone
  }
  return children.flatMap((child) => [child, ...descendantsOf(child)]);
}

const running = (pid: number) => existsSync(`/proc/${pid}`);

/** Waits until the boot splash has left the page (it covers everything until the page is up). */
// Asked in the page: a found element handle can go stale as the splash is removed.
export const splashGone = (driver: WebDriver) =>
  driver.wait(
    async () => (await driver.executeScript("return document.getElementById('boot-splash') === null")) === true,
    10_000,
    'the boot splash stays',
  );

/** The window on a fresh data folder, booted to its frame; `args` are the program's arguments. */
export async function openWindow(args = ['--automation']): Promise<WindowApp> {
  const home = mkdtempSync(join(tmpdir(), 'fenwara-webkit-'));
  const port = await freePort();
  // The driver starts the program with its own environment: a C-locale desktop, data under `home`.
  const driverProcess = spawn(DRIVER, [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      LC_ALL: 'C',
      LANG: 'C',
      LANGUAGE: '',
      GSETTINGS_BACKEND: 'memory',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  // A test run that ends early leaves no driver behind.
  const stopAtExit = () => driverProcess.kill('SIGKILL');
  process.once('exit', stopAtExit);
  let output = '';
  driverProcess.stdout?.on('data', (chunk) => (output += String(chunk)));
  driverProcess.stderr?.on('data', (chunk) => (output += String(chunk)));
  const url = `http://127.0.0.1:${port}`;
  // The program and WebKit's processes end when the session does; they write caches until then.
  const stopAll = async (programs: number[], patience: number) => {
    const deadline = Date.now() + patience;
    while (programs.some(running) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    for (const pid of programs.filter(running)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // ended meanwhile
      }
    }
    if (driverProcess.exitCode === null) {
      const exited = new Promise((done) => driverProcess.once('exit', done));
      driverProcess.kill('SIGTERM');
      await exited;
    }
    process.off('exit', stopAtExit);
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };

  let driver: WebDriver;
  try {
    await waitForDriver(url, driverProcess, () => output);
    const capabilities = new Capabilities({
      browserName: 'Fenwara',
      'webkitgtk:browserOptions': { binary: fenwaraBinary(), args },
    });
    driver = await new Builder().usingServer(url).withCapabilities(capabilities).build();
    await driver.manage().setTimeouts({ implicit: 0, script: 15_000 });
    await driver.wait(until.elementLocated(By.css('[data-testid=app-shell]')), 20_000);
    await splashGone(driver);
  } catch (error) {
    await stopAll(descendantsOf(driverProcess.pid!), 0);
    throw new Error(`${String(error)}\n${output}`);
  }

  return {
    driver,
    home,
    async call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
      const answer = (await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.__FENWARA__.invoke(arguments[0], arguments[1]).then(
           (value) => done({ value }), (error) => done({ error: String(error) }));`,
        cmd,
        args,
      )) as { value?: T; error?: string };
      if (answer.error !== undefined) throw answer.error;
      return answer.value as T;
    },
    programEnvironment() {
      const program = descendantsOf(driverProcess.pid!).find((pid) =>
        readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes('--automation'),
      );
      if (!program) throw new Error('the program is not running');
      const pairs = readFileSync(`/proc/${program}/environ`, 'utf8').split('\0').filter(Boolean);
      return Object.fromEntries(
        pairs.map((pair) => [pair.slice(0, pair.indexOf('=')), pair.slice(pair.indexOf('=') + 1)]),
      );
    },
    consoleErrors: () => output.split('\n').filter((line) => CONSOLE_ERROR.test(line)),
    async close() {
      const programs = descendantsOf(driverProcess.pid!);
      await driver.quit().catch(() => undefined);
      await stopAll(programs, 5_000);
    },
  };
}

/** Waits for the first element the selector finds, and returns it. */
export const find = (driver: WebDriver, css: string, timeout = 10_000): Promise<WebElement> =>
  driver.wait(until.elementLocated(By.css(css)), timeout, `nothing matches ${css}`);

/** Waits for an element the selector finds whose text holds `text`, and returns it. */
export const findWithText = (driver: WebDriver, css: string, text: string, timeout = 10_000): Promise<WebElement> =>
  driver.wait<WebElement>(
    () =>
      driver.executeScript<WebElement | null>(
        'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1])) ?? null',
        css,
        text,
      ),
    timeout,
    `no ${css} holds "${text}"`,
  );

/** The notification that shows the text. */
export const alertWith = (driver: WebDriver, text: string) => findWithText(driver, '[role=alert]', text);

/** Closes every notification, so that what they cover can be clicked or seen. */
export const dismissNotifications = (driver: WebDriver) =>
  driver.executeScript(
    'for (const b of document.querySelectorAll("[role=alert] button[aria-label=Dismiss]")) b.click()',
  );

const quoted = (text: string) => (text.includes('"') ? `'${text}'` : `"${text}"`);

/** The box of the field captioned `caption` (a label around a caption and its control) within `scope`. */
export const field = (scope: WebElement | WebDriver, caption: string): Promise<WebElement> =>
  scope.findElement(
    By.xpath(`.//label[span[normalize-space(.)=${quoted(caption)}]]//*[self::input or self::select or self::textarea]`),
  );

/** Waits for the first element shown that the locator finds within `scope`. */
export async function shown(scope: WebElement | WebDriver, locator: By, timeout = 10_000): Promise<WebElement> {
  const driver = 'getDriver' in scope ? scope.getDriver() : scope;
  return driver.wait<WebElement>(
    async () => {
      for (const element of await scope.findElements(locator))
        if (await element.isDisplayed().catch(() => false)) return element;
      return null;
    },
    timeout,
    `nothing shown matches ${locator}`,
  );
}

/** The button shown whose text is `text` within `scope`. */
export const button = (scope: WebElement | WebDriver, text: string): Promise<WebElement> =>
  shown(scope, By.xpath(`.//button[normalize-space(.)=${quoted(text)}]`));

/** The first button shown whose text holds `text` within `scope`. */
export const buttonWith = (scope: WebElement | WebDriver, text: string): Promise<WebElement> =>
  shown(scope, By.xpath(`.//button[contains(normalize-space(.), ${quoted(text)})]`));

/** Replaces the text of a box by typing, as a person would: select all, erase, type. */
export async function type(box: WebElement, text: string): Promise<void> {
  await box.click();
  await box
    .getDriver()
    .actions()
    .keyDown(Key.CONTROL)
    .sendKeys('a')
    .keyUp(Key.CONTROL)
    .sendKeys(Key.BACK_SPACE)
    .perform();
  if (text !== '') await box.sendKeys(text);
}

/** Opens a page as a user would: Ctrl+K, its palette label, Enter; waits until it is shown. */
export async function openPage(driver: WebDriver, label: string): Promise<void> {
  const entry = paletteEntries.find((e) => e.label === label);
  if (!entry) throw new Error(`no palette entry "${label}"`);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('k').keyUp(Key.CONTROL).perform();
  const search = await find(driver, 'input[placeholder="Rechercher une page... (Esc pour fermer)"]');
  await search.sendKeys(label, Key.ENTER);
  await find(driver, `[data-testid=page-content][data-page="${entry.page}"]`);
  await driver.wait(
    async () => (await driver.findElements(By.css('[data-testid=command-palette]'))).length === 0,
    5_000,
  );
}

const ROOT_WINDOW_SHOT = [
  'import sys, gi',
  "gi.require_version('Gdk', '3.0')",
  'from gi.repository import Gdk',
  'root = Gdk.get_default_root_window()',
  "Gdk.pixbuf_get_from_window(root, 0, 0, int(sys.argv[2]), int(sys.argv[3])).savev(sys.argv[1], 'png', [], [])",
].join('\n');

/**
 * A screenshot of the window (at the display's top left corner, `width` × `height`) for a person to
 * look at; none unless asked for. Taken from the display: WebDriver's own screenshot never answers
 * on some pages of a 1600 px window.
 */
export async function windowScreenshot(name: string, width: number, height: number): Promise<void> {
  const dir = process.env.FENWARA_SCREENSHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  // Debian's interpreter, which has the GTK bindings.
  execFileSync('/usr/bin/python3', ['-c', ROOT_WINDOW_SHOT, join(dir, `${name}.png`), String(width), String(height)]);
}
