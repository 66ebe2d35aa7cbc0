import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import * as api from '../../api';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { appVersion } from '../../shell/opener';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';
import { AboutBox } from './AboutBox';
import { BackupSecuritySection } from './BackupSecuritySection';
import { initialFields, loadConfiguration, saveAllConfiguration, type ConfigurationFields } from './configModel';
import { DocumentStorageSection } from './DocumentStorageSection';
import { LandlordSection } from './LandlordSection';
import { configurationSections } from './sections';
import type { ConfigSectionProps } from './sectionProps';
import { SmtpSection } from './SmtpSection';

function Card({ title, wide, children }: { title: string; wide?: boolean; children: ComponentChildren }) {
  return (
    <section class={`card ${wide ? 'xl:col-span-2' : ''}`}>
      <h2 class="mb-4 font-semibold text-gray-800">{title}</h2>
      {children}
    </section>
  );
}

/** Settings of several features on one screen, loaded together and saved together. */
export function ConfigurationPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [fields, setFields] = useState<ConfigurationFields>(() => initialFields());
  const [loaded, setLoaded] = useState(false);
  const latest = useRef(fields);
  latest.current = fields;

  const configurationLoads = useLatest();
  const versionLoads = useLatest();
  useEffect(() => {
    void configurationLoads.apply(
      () => loadConfiguration(api),
      (values) => {
        setFields((f) => ({ ...f, ...values }));
        setLoaded(true);
      },
      fail,
    );
    void versionLoads.apply(appVersion, (version) => setFields((f) => ({ ...f, version })));
  }, [fail, configurationLoads, versionLoads]);

  const update = useCallback((patch: Partial<ConfigurationFields>) => setFields((f) => ({ ...f, ...patch })), []);

  const saveAll = useCallback(async () => {
    // A save after a failed load would write blanks over the stored settings.
    if (!loaded) return;
    const sent = latest.current;
    const outcome = await saveAllConfiguration(sent, api);
    switch (outcome.kind) {
      case 'refused':
        notify.error('Validation', outcome.message);
        break;
      case 'failed':
        fail(outcome.error);
        break;
      case 'saved':
        setFields((f) => ({
          ...f,
          effectiveDocumentsFolder: outcome.effectiveDocumentsFolder,
          passwordStored: outcome.passwordStored,
          smtpPasswordSet: f.smtpPasswordSet || sent.smtp.password !== '',
        }));
        notify.success('Configuration enregistrée');
        break;
    }
  }, [loaded, notify, fail]);

  // The stored SMTP password goes at once, with the SMTP card as it stands.
  const clearSmtpPassword = useCallback(async () => {
    if (!loaded) return;
    try {
      await api.saveSmtpConfig({ ...latest.current.smtp, password: '' }, true);
      setFields((f) => ({ ...f, smtpPasswordSet: false, smtp: { ...f.smtp, password: '' } }));
      notify.success('Mot de passe SMTP effacé');
    } catch (e) {
      fail(e);
    }
  }, [loaded, notify, fail]);

  const props: ConfigSectionProps = { fields, update, saveAll: () => void saveAll(), canSave: loaded };
  const { annualReport: AnnualReport, yamlImport: YamlImport } = configurationSections;

  return (
    <PageFrame layout="columns-2" data-testid="configuration-page" data-loaded={loaded ? 'true' : 'false'}>
      <Card title="Bailleur">
        <LandlordSection {...props} />
      </Card>
      <Card title="SMTP / Email">
        <SmtpSection {...props} clearPassword={() => void clearSmtpPassword()} />
      </Card>
      {AnnualReport ? (
        <Card title="Relevé annuel (CSV / PDF / Excel)" wide>
          <AnnualReport {...props} />
        </Card>
      ) : null}
      <Card title="Stockage des documents" wide>
        <DocumentStorageSection {...props} />
      </Card>
      <Card title="Sauvegarde et sécurité" wide>
        <BackupSecuritySection {...props} />
      </Card>
      {YamlImport ? (
        <Card title="Import YAML (ancien projet Python)" wide>
          <YamlImport {...props} />
        </Card>
      ) : null}
      <Card title="A propos de Fenwara" wide>
        <AboutBox version={fields.version} />
      </Card>
    </PageFrame>
  );
}
