import type { KpiColour, KpiGroupModel, KpiTone } from './buildingModel';

const colourClass: Record<KpiColour, string> = {
  green: 'text-green-600',
  red: 'text-red-600',
  blue: 'text-blue-600',
  grey: 'text-gray-500',
  darkGrey: 'text-gray-800',
  orange: 'text-orange-600',
  slate: 'text-slate-700',
};

const toneClass = (tone: KpiTone | undefined) =>
  tone === 'positive'
    ? 'border-green-200 bg-green-50'
    : tone === 'negative'
      ? 'border-red-200 bg-red-50'
      : 'border-gray-200 bg-gray-50';

export function KpiGroup({ group }: { group: KpiGroupModel }) {
  const headline = group.headline === true;
  return (
    <section
      data-kpi-group={group.title}
      class={headline ? 'sticky top-0 z-10 -mx-1 bg-white/90 px-1 pt-1 pb-3 backdrop-blur-sm' : ''}
    >
      <h4 class="mb-2 text-xs font-semibold tracking-wider text-gray-500 uppercase">{group.title}</h4>
      <div class={headline ? 'grid grid-cols-1 gap-3 md:grid-cols-3' : 'grid grid-cols-2 gap-3 xl:grid-cols-4'}>
        {group.cards.map((card) => (
          <div
            key={card.label}
            data-kpi={card.label}
            data-colour={card.colour}
            data-tone={card.tone ?? 'none'}
            class={`rounded-lg border ${toneClass(card.tone)} ${headline ? 'p-4' : 'p-3'}`}
          >
            <div class="text-xs text-gray-500">{card.label}</div>
            <div
              class={`mt-1 font-semibold tabular-nums ${colourClass[card.colour]} ${headline ? 'text-xl' : 'text-base'}`}
            >
              {card.value}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
