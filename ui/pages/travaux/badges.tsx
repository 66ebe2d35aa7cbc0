import { priorityOption, statusOption } from './worksModel';

/** The status chip; a code outside the table shows raw in small grey text. */
export function StatusBadge({ code }: { code: string }) {
  const option = statusOption(code);
  if (!option) return <span class="text-xs text-gray-500">{code}</span>;
  return (
    <span class={`badge whitespace-nowrap ${option.badge}`} data-status={code}>
      {option.label}
    </span>
  );
}

export function PriorityBadge({ code }: { code: string }) {
  const option = priorityOption(code);
  return (
    <span class={`badge whitespace-nowrap ${option.badge}`} data-priority={option.code}>
      {option.label}
    </span>
  );
}

export function OverdueChip() {
  return <span class="badge whitespace-nowrap bg-red-100 text-red-700">En retard</span>;
}
