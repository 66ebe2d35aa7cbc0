import { Logo } from '../../shell/Logo';

export function AboutBox({ version }: { version: string }) {
  return (
    <div class="flex flex-wrap items-start gap-4">
      <Logo size="xl" showText={false} />
      <div class="flex flex-col gap-1 text-sm text-gray-600">
        <span class="text-base font-semibold text-gray-900">Fenwara</span>
        <span data-testid="about-version">Version: {version}</span>
        <span>Gestion locative</span>
      </div>
    </div>
  );
}
