// A form's fields whose typed text does not read (an amount that is no number, a date that is no
// day): while one does, the form around them refuses to send and names it.
import { createContext } from 'preact';
import { useContext, useLayoutEffect, useState } from 'preact/hooks';

/** Each field of one form whose text does not read, with the sentence that refuses the form. */
export type UnreadFields = Map<object, string>;

export const UnreadFieldsContext = createContext<UnreadFields | null>(null);

/** Marks the calling field as unread in the form around it while `readable` is false. */
export function useUnreadMark(readable: boolean, message: string): void {
  const unread = useContext(UnreadFieldsContext);
  const [self] = useState(() => ({}));
  // Before the browser hands over the next event, so that a submit right after typing sees it.
  useLayoutEffect(() => {
    if (!unread || readable) return;
    unread.set(self, message);
    return () => {
      unread.delete(self);
    };
  }, [unread, self, readable, message]);
}
