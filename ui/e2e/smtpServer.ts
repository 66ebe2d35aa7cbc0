// The e-mail tests' SMTP server (tests/email/smtp_server.py) for browser
// tests, with a certificate authority of its own made by openssl, and a way to
// start `fenwara --serve` so that it trusts that authority.
//
// libcurl here reads the bundle compiled into it (/etc/ssl/certs/ca-certificates.crt)
// and ignores SSL_CERT_FILE and SSL_CERT_DIR, so the server is started in a
// private mount namespace where that file is the system bundle plus the test
// authority. Nothing changes outside that one process.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const SERVER_SCRIPT = fileURLToPath(new URL('../../tests/email/smtp_server.py', import.meta.url));
const PYTHON = '/usr/bin/python3';
const SYSTEM_BUNDLE = '/etc/ssl/certs/ca-certificates.crt';

export const SMTP_USER = 'bailleur@example.test';
export const SMTP_PASSWORD = 's3cret pass';

export interface ReceivedMail {
  from: string;
  to: string;
  subject: string;
  body: string | null;
  attachments: { filename: string; content_type: string; file: string }[];
}

export interface SmtpServer {
  /** The loopback address it listens on: STARTTLS on 587, TLS on 465. */
  host: string;
  /** The system bundle with the test authority added. */
  bundle: string;
  /** The stored messages, oldest first, as Python's e-mail parser reads them. */
  messages(): ReceivedMail[];
  stop(): Promise<void>;
}

// An address of this process's own on the loopback network, so that test runs
// side by side each have their own port 587.
function loopbackAddress(highBits: number): string {
  const pid = process.pid;
  return `127.${((pid >> 16) & 0x3f) | highBits}.${(pid >> 8) & 0xff}.${Math.max(1, pid & 0xff)}`;
}

function openssl(dir: string, args: string[]): void {
  execFileSync('openssl', args, { cwd: dir, stdio: 'ignore' });
}

export async function startSmtpServer(): Promise<SmtpServer> {
  const dir = mkdtempSync(join(tmpdir(), 'fenwara-smtp-'));
  const outdir = join(dir, 'mail');
  mkdirSync(outdir);
  const host = loopbackAddress(0x40);
  const plainHost = loopbackAddress(0xc0);
  const key = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  writeFileSync(join(dir, 'server.ext'), `subjectAltName=IP:${host}\nextendedKeyUsage=serverAuth\n`);
  openssl(dir, [
    'req',
    '-x509',
    ...key,
    '-keyout',
    'ca.key',
    '-out',
    'ca.crt',
    '-days',
    '2',
    '-subj',
    '/CN=Fenwara E2E CA',
  ]);
  openssl(dir, ['req', ...key, '-keyout', 'server.key', '-out', 'server.csr', '-subj', `/CN=${host}`]);
  openssl(dir, [
    'x509',
    '-req',
    '-in',
    'server.csr',
    '-CA',
    'ca.crt',
    '-CAkey',
    'ca.key',
    '-CAcreateserial',
    '-days',
    '2',
    '-extfile',
    'server.ext',
    '-out',
    'server.crt',
  ]);
  const bundle = join(dir, 'bundle.crt');
  writeFileSync(bundle, `${readFileSync(SYSTEM_BUNDLE, 'utf8')}\n${readFileSync(join(dir, 'ca.crt'), 'utf8')}`);

  const cert = join(dir, 'server.crt');
  const certKey = join(dir, 'server.key');
  // The script's port for a certificate of another name is not used here: it gets the good one.
  const child: ChildProcess = spawn(
    PYTHON,
    [SERVER_SCRIPT, 'serve', outdir, cert, certKey, cert, certKey, host, plainHost, SMTP_USER, SMTP_PASSWORD],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let stderr = '';
  child.stderr?.on('data', (chunk) => (stderr += String(chunk)));
  await new Promise<void>((ready, reject) => {
    const timer = setTimeout(() => reject(new Error(`SMTP test server not ready in time\n${stderr}`)), 30_000);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`SMTP test server exited with ${code}\n${stderr}`));
    });
    createInterface({ input: child.stdout! }).on('line', (line) => {
      if (line === 'READY') {
        clearTimeout(timer);
        ready();
      }
    });
  });

  return {
    host,
    bundle,
    messages() {
      return readdirSync(outdir)
        .filter((name) => name.endsWith('.eml'))
        .sort()
        .map((name) =>
          JSON.parse(execFileSync(PYTHON, [SERVER_SCRIPT, 'dump', join(outdir, name)], { encoding: 'utf8' })),
        );
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Starts the command in a private mount namespace where the system bundle is `bundle`. */
export function trustingBundle(bundle: string) {
  return (command: string, args: string[]): [string, string[]] => [
    'unshare',
    [
      '--mount',
      '--propagation',
      'private',
      '/bin/sh',
      '-c',
      `mount --bind "$0" ${SYSTEM_BUNDLE} && exec "$@"`,
      bundle,
      command,
      ...args,
    ],
  ];
}
