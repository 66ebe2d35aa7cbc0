import { createContext } from 'preact';
import { useCallback, useContext, useMemo, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { CircleAlert, CircleCheck, Info, TriangleAlert, X } from 'lucide-preact';
import {
  buildNotification,
  notifyFailure,
  type AppNotification,
  type FailureNotice,
  type NotificationInput,
  type NotificationType,
  type Notifier,
} from './notificationModel';

export type {
  AppNotification,
  FailureNotice,
  NotificationInput,
  NotificationType,
  Notifier,
} from './notificationModel';
export { FAILURE_TITLE, errorText, notifyFailure } from './notificationModel';

interface NotificationContextValue {
  notifications: AppNotification[];
  addNotification: (input: NotificationInput) => string;
  removeNotification: (id: string) => void;
  clearAll: () => void;
}

const NotificationContext = createContext<NotificationContextValue | null>(null);

export function NotificationProvider({ children }: { children: ComponentChildren }) {
  const [notifications, setNotifications] = useState<AppNotification[]>([]);

  const removeNotification = useCallback((id: string) => {
    setNotifications((list) => (list.some((n) => n.id === id) ? list.filter((n) => n.id !== id) : list));
  }, []);

  // Ids made in the same millisecond differ by their random part.
  const addNotification = useCallback(
    (input: NotificationInput) => {
      const notification = buildNotification(input);
      setNotifications((list) => [...list, notification]);
      if (notification.duration > 0) {
        window.setTimeout(() => removeNotification(notification.id), notification.duration);
      }
      return notification.id;
    },
    [removeNotification],
  );

  const clearAll = useCallback(() => setNotifications([]), []);

  const value = useMemo(
    () => ({ notifications, addNotification, removeNotification, clearAll }),
    [notifications, addNotification, removeNotification, clearAll],
  );
  return <NotificationContext.Provider value={value}>{children}</NotificationContext.Provider>;
}

/**
 * The page-facing operations of the notification centre. The object keeps its
 * identity for the provider's life, so pages may list it in effect dependencies.
 */
export function useNotification(): Notifier {
  const context = useContext(NotificationContext);
  if (!context) throw new Error('useNotification must be used within NotificationProvider');
  const { addNotification, removeNotification, clearAll } = context;
  // Only the stable operations feed the memo, never the list itself.
  return useMemo<Notifier>(
    () => ({
      success: (title, message) => addNotification({ type: 'success', title, message }),
      error: (title, message) => addNotification({ type: 'error', title, message, duration: 5000 }),
      warning: (title, message) => addNotification({ type: 'warning', title, message }),
      info: (title, message) => addNotification({ type: 'info', title, message }),
      custom: (type, title, message, duration) => addNotification({ type, title, message, duration }),
      remove: removeNotification,
      clearAll,
    }),
    [addNotification, removeNotification, clearAll],
  );
}

/** `notifyFailure` for the page's notifier; it keeps its identity, so `promise.catch(fail)` may sit in effects. */
export function useFailureNotice(notice: FailureNotice = 'titled'): (reason: unknown) => void {
  const notify = useNotification();
  return useCallback((reason: unknown) => void notifyFailure(notify, reason, notice), [notify, notice]);
}

const cardLook: Record<NotificationType, { box: string; icon: string; title: string; message: string }> = {
  success: {
    box: 'bg-green-50 border-green-200',
    icon: 'text-green-600',
    title: 'text-green-900',
    message: 'text-green-700',
  },
  error: { box: 'bg-red-50 border-red-200', icon: 'text-red-600', title: 'text-red-900', message: 'text-red-700' },
  warning: {
    box: 'bg-amber-50 border-amber-200',
    icon: 'text-amber-600',
    title: 'text-amber-900',
    message: 'text-amber-700',
  },
  info: { box: 'bg-blue-50 border-blue-200', icon: 'text-blue-600', title: 'text-blue-900', message: 'text-blue-700' },
};

function TypeIcon({ type, className }: { type: NotificationType; className: string }) {
  const props = { size: 20, class: `shrink-0 ${className}`, 'aria-hidden': true };
  switch (type) {
    case 'success':
      return <CircleCheck {...props} />;
    case 'error':
      return <CircleAlert {...props} />;
    case 'warning':
      return <TriangleAlert {...props} />;
    default:
      return <Info {...props} />;
  }
}

export function NotificationCard({ notification, onClose }: { notification: AppNotification; onClose: () => void }) {
  const look = cardLook[notification.type] ?? cardLook.info;
  const { action } = notification;
  return (
    <div
      role="alert"
      data-type={notification.type}
      class={`pointer-events-auto flex gap-3 rounded-lg border p-4 shadow-md ${look.box}`}
    >
      <TypeIcon type={notification.type} className={look.icon} />
      <div class="min-w-0 flex-1">
        <h4 class={`text-sm font-semibold ${look.title}`}>{notification.title}</h4>
        {notification.message ? <p class={`mt-1 text-xs ${look.message}`}>{notification.message}</p> : null}
        {action ? (
          <button
            type="button"
            class={`mt-2 text-xs font-medium underline hover:opacity-80 ${look.title}`}
            onClick={() => {
              action.onClick();
              onClose();
            }}
          >
            {action.label}
          </button>
        ) : null}
      </div>
      <button type="button" aria-label="Dismiss" class="shrink-0 text-gray-400 hover:text-gray-600" onClick={onClose}>
        <X size={16} aria-hidden />
      </button>
    </div>
  );
}

export function NotificationStack() {
  const context = useContext(NotificationContext);
  if (!context || context.notifications.length === 0) return null;
  return (
    <div
      class="pointer-events-none fixed right-4 bottom-4 z-50 flex w-[calc(100%-2rem)] max-w-sm flex-col gap-3"
      data-testid="notification-stack"
    >
      {context.notifications.map((notification) => (
        <NotificationCard
          key={notification.id}
          notification={notification}
          onClose={() => context.removeNotification(notification.id)}
        />
      ))}
    </div>
  );
}
