import { useEffect, useState } from 'preact/hooks';
import { latestLine, type LatestLine } from './latest';

/** A line of reads of the component where the latest wins; answers that come after the component is gone count for nothing. */
export function useLatest(): LatestLine {
  const [line] = useState(latestLine);
  useEffect(() => () => line.close(), [line]);
  return line;
}
