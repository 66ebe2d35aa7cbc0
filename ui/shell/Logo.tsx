import { useState } from 'preact/hooks';

export const LOGO_SIZES = { xs: 20, sm: 40, md: 72, lg: 128, xl: 220 } as const;
export type LogoSize = keyof typeof LOGO_SIZES;

export interface LogoProps {
  size?: LogoSize;
  showText?: boolean;
  compact?: boolean;
  class?: string;
}

/** The product image, or a drawn "FW" mark when the image cannot be loaded. */
export function Logo({ size = 'md', showText = true, compact = false, class: extra = '' }: LogoProps) {
  const [failed, setFailed] = useState(false);
  const side = LOGO_SIZES[size];
  const iconOnly = compact || !showText;

  if (failed) {
    return (
      <div class={`inline-flex items-center gap-2 ${extra}`} title="Fenwara">
        <div
          aria-hidden="true"
          class="flex items-center justify-center rounded-lg bg-blue-600 font-bold text-white"
          style={{ width: `${side}px`, height: `${side}px`, fontSize: `${Math.max(10, Math.round(side * 0.38))}px` }}
        >
          FW
        </div>
        {iconOnly ? null : <span class="font-semibold text-slate-900">Fenwara</span>}
      </div>
    );
  }
  return (
    <div class={`inline-flex items-center ${extra}`} title="Fenwara">
      <img
        src={iconOnly ? '/assets/logo/fenwara-icon.png' : '/assets/logo/fenwara-logo.png'}
        alt="Fenwara"
        title="Fenwara"
        width={side}
        height={side}
        style={{ width: `${side}px`, height: `${side}px`, objectFit: 'contain' }}
        onError={() => setFailed(true)}
      />
    </div>
  );
}
