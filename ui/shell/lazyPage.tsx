import type { ComponentType, FunctionComponent } from 'preact';
import { useEffect, useState } from 'preact/hooks';

/**
 * A page whose code is fetched and run the first time it is shown, so that
 * the start-up runs only what the first screen needs.
 * The content area stays empty for the moment the code takes to come.
 */
export function lazyPage<P extends object>(load: () => Promise<ComponentType<P>>): FunctionComponent<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchPage = () => {
    loading ??= load().then(
      (page) => {
        loaded = page;
        return page;
      },
      (error: unknown) => {
        loading = null;
        throw error;
      },
    );
    return loading;
  };

  function Lazy(props: P) {
    const [page, setPage] = useState<ComponentType<P> | null>(() => loaded);
    if (!page) void fetchPage().catch(() => {});
    useEffect(() => {
      if (page) return;
      let alive = true;
      fetchPage().then(
        (shown) => {
          if (alive) setPage(() => shown);
        },
        () => {},
      );
      return () => {
        alive = false;
      };
    }, [page]);
    const Page = page;
    return Page ? <Page {...props} /> : null;
  }
  return Lazy;
}
