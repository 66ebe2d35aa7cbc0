import { pageTitle } from './sidebarModel';

export function PageHeader({ page }: { page: string }) {
  return (
    <header class="flex h-16 shrink-0 items-center border-b border-gray-200 bg-white px-6">
      <h1 class="text-lg font-semibold text-gray-800" data-testid="page-title">
        {pageTitle(page)}
      </h1>
    </header>
  );
}
