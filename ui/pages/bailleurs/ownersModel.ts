// The owners page's one load, on its line of reads.
import type { Owner } from '../../api';
import type { LatestLine } from '../../shell/latest';

/** The owners and the active one, read together. */
export interface OwnersShown {
  owners: Owner[];
  activeId: number | null;
}

/** The client functions the page reads with. */
export interface OwnerReads {
  listOwners(): Promise<Owner[]>;
  getActiveOwnerId(): Promise<number | null>;
}

/**
 * Reads the owners and the active owner at once and shows them only while no later load started
 * (the load on arrival answering after the one that follows a creation); answers whether they were shown.
 */
export function loadOwners(
  line: LatestLine,
  reads: OwnerReads,
  show: (shown: OwnersShown) => void,
  fail: (reason: unknown) => void,
): Promise<boolean> {
  const read = async (): Promise<OwnersShown> => {
    const [owners, activeId] = await Promise.all([reads.listOwners(), reads.getActiveOwnerId()]);
    return { owners, activeId };
  };
  return line.apply(read, show, fail);
}
