import type { SmtpConfig } from '../../api';
import { FieldGrid, NumberField, TextAreaField, TextField } from '../../shell/fields';
import { CLEAR_SMTP_PASSWORD_QUESTION } from './configModel';
import { SaveButton } from './SaveButton';
import type { ConfigSectionProps } from './sectionProps';

/** The SMTP account and the receipt e-mail templates. */
export function SmtpSection({
  fields,
  update,
  saveAll,
  canSave,
  clearPassword,
}: ConfigSectionProps & { clearPassword: () => void }) {
  const set = <K extends keyof SmtpConfig>(key: K, value: SmtpConfig[K]) =>
    update({ smtp: { ...fields.smtp, [key]: value } });
  return (
    <div class="space-y-3">
      <FieldGrid>
        <TextField name="smtp.server" label="Serveur" value={fields.smtp.server} onChange={(v) => set('server', v)} />
        <NumberField name="smtp.port" label="Port" value={fields.smtp.port} onChange={(v) => set('port', v)} />
        <TextField name="smtp.user" label="Utilisateur" value={fields.smtp.user} onChange={(v) => set('user', v)} />
        <TextField
          name="smtp.password"
          label="Mot de passe"
          type="password"
          autoComplete="new-password"
          placeholder={fields.smtpPasswordSet ? '(inchangé)' : undefined}
          value={fields.smtp.password}
          onChange={(v) => set('password', v)}
        />
        {fields.smtpPasswordSet ? (
          <div class="flex items-end">
            <button
              type="button"
              class="btn-secondary btn-sm"
              disabled={!canSave}
              onClick={() => {
                if (window.confirm(CLEAR_SMTP_PASSWORD_QUESTION)) clearPassword();
              }}
            >
              Effacer le mot de passe enregistré
            </button>
          </div>
        ) : null}
        <TextField
          name="smtp.from_label"
          label="Expediteur (nom ou email)"
          value={fields.smtp.from_label}
          onChange={(v) => set('from_label', v)}
        />
      </FieldGrid>
      <TextField
        name="smtp.email_subject"
        label="Sujet"
        value={fields.smtp.email_subject}
        onChange={(v) => set('email_subject', v)}
      />
      <TextAreaField
        label="Corps email (variables: {mois}, {locataire})"
        name="smtp.email_body"
        class="min-h-28"
        value={fields.smtp.email_body}
        onChange={(v) => set('email_body', v)}
      />
      <SaveButton saveAll={saveAll} canSave={canSave} />
    </div>
  );
}
