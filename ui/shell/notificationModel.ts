// The notification records, kept apart from the provider that holds them.

export type NotificationType = 'success' | 'error' | 'warning' | 'info';

export interface NotificationAction {
  label: string;
  onClick: () => void;
}

export interface AppNotification {
  id: string;
  type: NotificationType;
  title: string;
  message?: string;
  duration: number;
  action?: NotificationAction;
}

export interface NotificationInput {
  type: NotificationType;
  title: string;
  message?: string;
  duration?: number | null;
  action?: NotificationAction;
}

/** The caller's duration when given (0 included), else 5 s for an error and 3 s otherwise. */
export function resolveDuration(type: NotificationType, duration?: number | null): number {
  if (duration !== undefined && duration !== null) return duration;
  return type === 'error' ? 5000 : 3000;
}

export function makeNotificationId(now: number = Date.now(), random: number = Math.random()): string {
  return `notification-${now}-${random}`;
}

export function buildNotification(input: NotificationInput, id: string = makeNotificationId()): AppNotification {
  return { ...input, id, duration: resolveDuration(input.type, input.duration) };
}

/** The operations a page reports through (`useNotification`). */
export interface Notifier {
  success: (title: string, message?: string) => string;
  error: (title: string, message?: string) => string;
  warning: (title: string, message?: string) => string;
  info: (title: string, message?: string) => string;
  custom: (type: NotificationType, title: string, message?: string, duration?: number) => string;
  remove: (id: string) => void;
  clearAll: () => void;
}

/** The error text of a rejected command, as it came. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/** The title of the notification of a failed command. */
export const FAILURE_TITLE = 'Erreur';

/**
 * How a page shows a failed command: `titled` puts the back end's text, as it came, under the
 * title "Erreur"; `bare` makes that text the title itself (the one-line notices of the buildings
 * and tenants pages).
 */
export type FailureNotice = 'titled' | 'bare';

/** Shows the caught error of a command as the page's error notification. */
export function notifyFailure(notify: Notifier, reason: unknown, notice: FailureNotice = 'titled'): string {
  const text = errorText(reason);
  return notice === 'titled' ? notify.error(FAILURE_TITLE, text) : notify.error(text);
}
