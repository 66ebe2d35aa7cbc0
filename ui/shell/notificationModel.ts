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
