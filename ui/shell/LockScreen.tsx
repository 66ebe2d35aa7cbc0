import { useEffect, useRef, useState } from 'preact/hooks';
import { Eye, EyeOff } from 'lucide-preact';
import { getAppPasswordGuardStatus, isAppPasswordEnabled, verifyAppPassword } from '../api';
import { AppShell } from './AppShell';
import { firstAnswer } from './boot';
import { Logo } from './Logo';

const blockedMessage = (seconds: number) => `Blocage temporaire actif. Réessayez dans ${seconds}s.`;

/** The root of the interface: the password form when one is set, then the frame. */
export function LockScreen() {
  const [loading, setLoading] = useState(true);
  const [locked, setLocked] = useState(false);
  const [password, setPassword] = useState('');
  const [revealed, setRevealed] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [message, setMessage] = useState('');
  const [secondsLeft, setSecondsLeft] = useState(0);
  const [supportHint, setSupportHint] = useState(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let alive = true;
    (async () => {
      try {
        const enabled = await firstAnswer('lock', isAppPasswordEnabled);
        if (!alive) return;
        setLocked(enabled);
        if (enabled) {
          const status = await getAppPasswordGuardStatus();
          if (!alive) return;
          setSecondsLeft(status.blocked_seconds_remaining);
        }
      } catch {
        // Whatever the back end could not answer, only a verified password opens the frame.
        if (alive) setLocked(true);
      }
      if (alive) setLoading(false);
    })();
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    if (secondsLeft <= 0) return;
    const timer = window.setTimeout(() => setSecondsLeft((s) => Math.max(0, s - 1)), 1000);
    return () => window.clearTimeout(timer);
  }, [secondsLeft]);

  useEffect(() => {
    if (!loading && locked) field.current?.focus();
  }, [loading, locked]);

  const submit = async (event: Event) => {
    event.preventDefault();
    if (verifying) return;
    await attempt();
  };

  const attempt = async () => {
    if (secondsLeft > 0) {
      setMessage(blockedMessage(secondsLeft));
      setSupportHint(true);
      return;
    }
    if (password.trim() === '') {
      setMessage('Saisissez le mot de passe.');
      return;
    }
    setVerifying(true);
    setMessage('');
    try {
      const status = await verifyAppPassword(password);
      if (status.success) {
        setPassword('');
        setSecondsLeft(0);
        setSupportHint(false);
        setLocked(false);
      } else {
        setSecondsLeft(status.blocked_seconds_remaining);
        setSupportHint(true);
        setMessage(status.blocked ? blockedMessage(status.blocked_seconds_remaining) : 'Mot de passe incorrect.');
      }
    } catch {
      setMessage('Impossible de vérifier le mot de passe.');
    } finally {
      setVerifying(false);
    }
  };

  if (loading) return <div class="h-full w-full bg-gray-50" data-testid="lock-loading" />;
  if (!locked) return <AppShell />;

  const buttonText = verifying ? 'Vérification...' : secondsLeft > 0 ? `Bloqué (${secondsLeft}s)` : 'Déverrouiller';
  return (
    <div class="flex h-full w-full items-center justify-center bg-gray-50 p-4" data-testid="lock-screen">
      <form class="w-full max-w-md rounded-2xl bg-white p-8 shadow-lg" onSubmit={submit}>
        <div class="mb-4 flex justify-center">
          <Logo size="xl" showText={false} />
        </div>
        <h1 class="text-center text-xl font-semibold text-gray-900">Application protégée</h1>
        <p class="mt-2 text-center text-sm text-gray-600">
          Saisissez le mot de passe d'ouverture pour accéder à Fenwara.
        </p>
        <label class="mt-6 block">
          <span class="label">Mot de passe</span>
          <div class="relative">
            <input
              ref={field}
              class="input password-no-native-toggle pr-10"
              type={revealed ? 'text' : 'password'}
              name="password"
              autoComplete="current-password"
              value={password}
              onInput={(event) => setPassword(event.currentTarget.value)}
              onKeyDown={(event) => {
                // The disabled button blocks the form's own Enter during a lock-out.
                if (event.key === 'Enter' && secondsLeft > 0) {
                  event.preventDefault();
                  void attempt();
                }
              }}
            />
            <button
              type="button"
              class="absolute inset-y-0 right-0 flex items-center px-3 text-gray-500 hover:text-gray-700"
              title={revealed ? 'Masquer' : 'Afficher'}
              aria-label={revealed ? 'Masquer le mot de passe' : 'Afficher le mot de passe'}
              onClick={() => setRevealed((r) => !r)}
            >
              {revealed ? <EyeOff size={18} aria-hidden /> : <Eye size={18} aria-hidden />}
            </button>
          </div>
        </label>
        {/* The message's line and the hint's place are kept, so that the card never moves when they show. */}
        <p class="mt-3 min-h-5 text-sm text-red-600" role="alert" data-testid="lock-message">
          {message}
        </p>
        <button type="submit" class="btn-primary mt-3 w-full justify-center" disabled={verifying || secondsLeft > 0}>
          {buttonText}
        </button>
        <p
          class={`mt-4 text-center text-xs text-gray-500 ${supportHint ? '' : 'invisible'}`}
          aria-hidden={supportHint ? undefined : 'true'}
        >
          En cas de blocages répétés légitimes, le support peut vous assister pour réinitialiser l'accès.
        </p>
      </form>
    </div>
  );
}
