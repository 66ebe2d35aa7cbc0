import { Dialog } from '../../shell/Dialog';
import { SelectField, type SelectChoice } from '../../shell/fields';
import { stickyEndCell } from '../../shell/listCard';
import type { BankActions } from './bankActions';
import { idOf, idValue, RULE_TARGETS, sameChoice, statusBadge } from './bankModel';
import type { BankAction, BankState, RuleChange } from './bankState';

const RULE_KINDS: SelectChoice[] = ['charge', 'rent', 'other'].map(sameChoice);

export interface BankRulesSectionProps {
  state: BankState;
  dispatch: (action: BankAction) => void;
  actions: BankActions;
}

/** "Historique des regles": the keyword rules, their activation, and the rule dialog. */
export function BankRulesSection({ state, dispatch, actions }: BankRulesSectionProps) {
  const { rules, editedRule } = state;
  const categories = state.references.categories;
  const categoryLabel = (id: number | null) => categories.find((c) => c.id === id)?.label ?? '-';
  const categoryChoices = categories.map((c) => ({ value: String(c.id), label: c.label }));
  const change = (patch: RuleChange) => dispatch({ type: 'ruleEditChanged', change: patch });

  return (
    <section class="card space-y-4" data-testid="bank-rules">
      <div class="flex items-baseline gap-3">
        <h2 class="text-lg font-semibold text-gray-800">Historique des regles</h2>
        <span class="text-sm text-gray-500">{rules.length} regle(s)</span>
      </div>
      <div class="overflow-x-auto">
        <table class="min-w-full text-sm">
          <thead>
            <tr class="table-header">
              <th class="px-4 py-3">Mot-cle partiel</th>
              <th class="px-4 py-3">Type</th>
              <th class="px-4 py-3">Statut cible</th>
              <th class="px-4 py-3">Categorie</th>
              <th class="px-4 py-3">Etat</th>
              <th class={`${stickyEndCell} px-4 py-3`}>Actions</th>
            </tr>
          </thead>
          <tbody>
            {rules.length === 0 ? (
              <tr>
                <td colSpan={6} class="px-4 py-3 text-center text-gray-500">
                  Aucune regle enregistree.
                </td>
              </tr>
            ) : (
              rules.map((rule) => (
                <tr key={rule.id} class="table-row bg-white hover:bg-gray-50" data-rule-id={rule.id}>
                  <td class="px-4 py-3">{rule.keyword}</td>
                  <td class="px-4 py-3">{rule.assignment_type}</td>
                  <td class="px-4 py-3">{statusBadge(rule.target_status).label}</td>
                  <td class="px-4 py-3">{categoryLabel(rule.charge_category_id)}</td>
                  <td class="px-4 py-3">
                    {rule.active ? (
                      <span class="badge bg-emerald-100 text-emerald-800">Active</span>
                    ) : (
                      <span class="badge bg-gray-100 text-gray-700">Desactivee</span>
                    )}
                  </td>
                  <td class={`${stickyEndCell} px-4 py-3`}>
                    <div class="flex flex-wrap gap-1">
                      <button
                        type="button"
                        class="btn-secondary btn-sm"
                        onClick={() => dispatch({ type: 'ruleEditOpened', rule })}
                      >
                        Modifier
                      </button>
                      <button type="button" class="btn-secondary btn-sm" onClick={() => void actions.toggleRule(rule)}>
                        {rule.active ? 'Desactiver' : 'Activer'}
                      </button>
                    </div>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>

      {editedRule ? (
        <Dialog title="Modifier la regle" onClose={() => dispatch({ type: 'ruleEditClosed' })} testId="bank-rule">
          <div class="space-y-4">
            <div>
              <label class="label" for="bank-rule-keyword">
                Mot-cle partiel
              </label>
              <input
                id="bank-rule-keyword"
                class="input"
                value={editedRule.keyword}
                onInput={(event) => change({ keyword: event.currentTarget.value })}
              />
            </div>
            <div class="grid grid-cols-1 gap-4 md:grid-cols-3">
              <SelectField
                id="bank-rule-kind"
                label="Type"
                value={editedRule.assignment_type}
                onChange={(kind) => change({ assignment_type: kind })}
                choices={RULE_KINDS}
              />
              <SelectField
                id="bank-rule-target"
                label="Statut cible"
                value={editedRule.target_status}
                onChange={(target) => change({ target_status: target })}
                choices={RULE_TARGETS}
              />
              <SelectField
                id="bank-rule-category"
                label="Categorie de charge (optionnel)"
                value={idValue(editedRule.charge_category_id)}
                onChange={(value) => change({ charge_category_id: idOf(value) })}
                emptyLabel="Aucune"
                choices={categoryChoices}
              />
            </div>
            <div class="flex flex-wrap gap-3">
              <button type="button" class="btn-primary" onClick={() => void actions.saveRule()}>
                Enregistrer
              </button>
              <button type="button" class="btn-secondary" onClick={() => dispatch({ type: 'ruleEditClosed' })}>
                Annuler
              </button>
            </div>
          </div>
        </Dialog>
      ) : null}
    </section>
  );
}
