import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import * as api from '../../api';
import { useNotification } from '../../shell/notifications';
import { PageFrame } from '../../shell/PageFrame';
import { bankActions } from './bankActions';
import { BankImportSection } from './BankImportSection';
import { BankRulesSection } from './BankRulesSection';
import { bankReducer, initialBankState } from './bankState';
import { BankTransactionsSection } from './BankTransactionsSection';

/** Imports bank statements, shows the operations of one import, and keeps the matching rules. */
export function BankPage() {
  const notify = useNotification();
  const [state, dispatch] = useReducer(bankReducer, initialBankState);
  // The actions end after later renders: they read the latest state.
  const latest = useRef(state);
  latest.current = state;
  const [actions] = useState(() => bankActions(api, dispatch, () => latest.current, notify));

  useEffect(() => {
    void actions.open();
    return actions.close;
  }, [actions]);

  return (
    <PageFrame data-testid="bank-page">
      <BankImportSection importing={state.importing} onImport={actions.runImport} />
      <BankTransactionsSection state={state} dispatch={dispatch} actions={actions} />
      <BankRulesSection state={state} dispatch={dispatch} actions={actions} />
    </PageFrame>
  );
}
