/*
 * Joins the table declarations into one schema script, keeps two ordered lists of further
 * statements and folds all of that text into one 64-bit number, everything at compile time. The
 * accessors at the end hand out views of these constants and hold no state. The order is script,
 * migrations, added statements: the migrations give a table from an older file the columns it
 * lacks, and the added statements alter, index and put triggers on tables made before them. CREATE
 * TABLE IF NOT EXISTS leaves an existing table as it is, so an edited declaration reaches only
 * files where that table is still missing.
 */
#include "db/schema.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fw::db {

namespace {

// ---- table declarations ---------------------------------------------------------
// The migration list repeats these tables; each declaration is written once
// here and both the schema script and the list use it.

constexpr std::string_view kImmeubleTable = R"sql(CREATE TABLE IF NOT EXISTS immeuble (
    id INTEGER PRIMARY KEY,
    nom TEXT NOT NULL,
    adresse TEXT DEFAULT '',
    commentaire TEXT DEFAULT '',
    valeur_acquisition REAL DEFAULT 0,
    date_achat TEXT,
    taxe_fonciere_annuelle REAL NOT NULL DEFAULT 0,
    assurance_pno_annuelle REAL NOT NULL DEFAULT 0,
    charges_non_recuperables_annuelles REAL NOT NULL DEFAULT 0,
    mensualite_emprunt REAL NOT NULL DEFAULT 0,
    date_fin_pret TEXT,
    apport_initial REAL NOT NULL DEFAULT 0,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
))sql";

// LOWER folds ASCII letters only by default, so 'LOUE' passes the CHECK and is stored in capitals,
// while 'occupé' is refused: typed text has to go through parse_lot_status and lot_status_code,
// which turn it into 'loue'. The UNIQUE pair lets two buildings use the same reference_code but
// not one building twice. Deleting a building deletes its lots, yet locataire.lot_id names no
// delete action, so with foreign keys on a lot that a tenant still points to makes the whole
// deletion fail. The columns owner_id and deleted_at come from migrations 47 and 55.
constexpr std::string_view kLotTable = R"sql(CREATE TABLE IF NOT EXISTS lot (
    id INTEGER PRIMARY KEY,
    immeuble_id INTEGER NOT NULL REFERENCES immeuble(id) ON DELETE CASCADE,
    reference_code TEXT NOT NULL,
    type_lot TEXT DEFAULT '',
    surface REAL DEFAULT 0,
    pieces INTEGER DEFAULT 0,
    dpe TEXT DEFAULT '',
    loyer_cible REAL DEFAULT 0,
    charges REAL DEFAULT 0,
    statut TEXT NOT NULL DEFAULT 'vacant' CHECK (LOWER(statut) IN ('vacant', 'loue', 'travaux')),
    commentaire TEXT DEFAULT '',
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(immeuble_id, reference_code)
))sql";

// rating is the one descriptive column that may be NULL, which keeps "not rated" apart from a
// rating of 0; no CHECK limits its range, so the writer has to. The text columns are NOT NULL with
// '' as their default, so a query on them needs no COALESCE. The migration list uses
// kArtisanFirstForm instead and adds the two rating columns by its own statements 21 and 22.
constexpr std::string_view kArtisanTable = R"sql(CREATE TABLE IF NOT EXISTS artisan (
    id INTEGER PRIMARY KEY,
    nom TEXT NOT NULL,
    specialite TEXT NOT NULL DEFAULT '',
    telephone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    siret TEXT NOT NULL DEFAULT '',
    assurance TEXT NOT NULL DEFAULT '',
    rib TEXT NOT NULL DEFAULT '',
    rating INTEGER,
    rating_comment TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
))sql";

// All three links are optional and go to NULL when their target is deleted, so the work and its
// costs outlive the building, the lot and the contractor. Deleting building 1 with its lot 2, when
// no tenant holds that lot, empties immeuble_id directly and lot_id through the cascade on lot.
// Nothing here requires that lot_id belong to immeuble_id. statut and priority have no CHECK, so a
// misspelt value is stored as given.
constexpr std::string_view kTravauxTable = R"sql(CREATE TABLE IF NOT EXISTS travaux (
    id INTEGER PRIMARY KEY,
    immeuble_id INTEGER REFERENCES immeuble(id) ON DELETE SET NULL,
    lot_id INTEGER REFERENCES lot(id) ON DELETE SET NULL,
    artisan_id INTEGER REFERENCES artisan(id) ON DELETE SET NULL,
    titre TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    categorie TEXT NOT NULL DEFAULT '',
    date_debut TEXT,
    date_fin_prevue TEXT,
    date_fin_reelle TEXT,
    cout_prevu REAL NOT NULL DEFAULT 0,
    cout_reel REAL NOT NULL DEFAULT 0,
    priority TEXT NOT NULL DEFAULT 'normal',
    statut TEXT NOT NULL DEFAULT 'planifie',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
))sql";

// Deleting a work deletes these rows, but the database knows file_path only as text: the file on
// disk stays unless the program removes it. Rows deleted by the cascade still fire the table's
// AFTER DELETE trigger among the added statements, so the demo registry forgets them as well.
// expiration_date stays NULL for a document without one, and migration 26 adds the column to a
// table that was made before it.
constexpr std::string_view kWorkDocumentsTable = R"sql(CREATE TABLE IF NOT EXISTS work_documents (
    id INTEGER PRIMARY KEY,
    work_id INTEGER NOT NULL REFERENCES travaux(id) ON DELETE CASCADE,
    document_type TEXT NOT NULL DEFAULT 'autre',
    file_path TEXT NOT NULL,
    original_filename TEXT NOT NULL DEFAULT '',
    uploaded_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    expiration_date TEXT,
    comment TEXT NOT NULL DEFAULT ''
))sql";

// The script declares this table ahead of owner, which it refers to. SQLite accepts that, since it
// looks up a parent table when rows change and not when the child is created; the whole script
// therefore has to run before rows are written here. The row goes with its contractor, while the
// loss of its owner only empties owner_id.
constexpr std::string_view kContractorDocumentsTable = R"sql(CREATE TABLE IF NOT EXISTS contractor_documents (
    id INTEGER PRIMARY KEY,
    contractor_id INTEGER NOT NULL REFERENCES artisan(id) ON DELETE CASCADE,
    owner_id INTEGER REFERENCES owner(id) ON DELETE SET NULL,
    document_type TEXT NOT NULL DEFAULT 'autre',
    file_path TEXT NOT NULL,
    original_filename TEXT NOT NULL DEFAULT '',
    expiration_date TEXT,
    comment TEXT NOT NULL DEFAULT ''
))sql";

// entity_type and entity_id refer to no table, and entity_label holds its own text, so an entry
// stays readable after its subject is gone. Ids are not AUTOINCREMENT, so that a deleted highest
// id may come back for another row: entity_id alone proves no identity. The triggers among the
// added statements keep audit_log_count in step. When owner 3 with two 'lot' entries is deleted
// and owner_id goes to NULL, the count falls from 2 to 1 to 0 and its row is removed; entries
// without an owner are not counted.
constexpr std::string_view kAuditLogTable = R"sql(CREATE TABLE IF NOT EXISTS audit_log (
    id INTEGER PRIMARY KEY,
    timestamp TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    owner_id INTEGER REFERENCES owner(id) ON DELETE SET NULL,
    action TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id INTEGER,
    entity_label TEXT NOT NULL DEFAULT '',
    details TEXT NOT NULL DEFAULT ''
))sql";

// active is a plain flag that several rows may carry at once; the owner in use is named by the
// active_owner_id setting, not by this column. Deleting an owner takes its owner_scope and
// bailleur rows along, and is refused while a tenant's bailleur_id still points to one of those.
// The owner_id columns of migrations 45 to 52 have no REFERENCES clause, so their rows would keep
// the number of a deleted owner.
constexpr std::string_view kOwnerTable = R"sql(CREATE TABLE IF NOT EXISTS owner (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    legal_type TEXT NOT NULL DEFAULT 'particulier',
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The UNIQUE pair is what INSERT OR IGNORE in create_default_owner relies on: a second row for the
// same owner and user is dropped without an error. role is not part of the key, so a user has one
// role per owner, and changing it takes an UPDATE; another INSERT OR IGNORE would leave the old
// role in place.
constexpr std::string_view kOwnerScopeTable = R"sql(CREATE TABLE IF NOT EXISTS owner_scope (
    id INTEGER PRIMARY KEY,
    owner_id INTEGER NOT NULL REFERENCES owner(id) ON DELETE CASCADE,
    user_key TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'admin',
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(owner_id, user_key)
))sql";

// No foreign key ties an entry to its owner or its subject, so it survives the removal of both.
// restored_at and purged_at start as NULL and have no default; nothing here prevents both from
// being set. Without a UNIQUE constraint one subject may have several entries, for example when it
// is deleted, restored and deleted again, so a look-up by entity_type and entity_id has to choose
// among them.
constexpr std::string_view kTrashEntryTable = R"sql(CREATE TABLE IF NOT EXISTS trash_entry (
    id INTEGER PRIMARY KEY,
    owner_id INTEGER,
    entity_type TEXT NOT NULL,
    entity_id INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    deleted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    restored_at TEXT,
    purged_at TEXT
))sql";

// One row per user_key, so a repeated start must update the row and not insert a second.
// total_steps is copied into the row when it is made: another default in place of 7 would change
// neither the rows already stored nor a table that exists. No constraint keeps completed_steps at
// or below total_steps.
constexpr std::string_view kOnboardingSessionTable = R"sql(CREATE TABLE IF NOT EXISTS onboarding_session (
    id INTEGER PRIMARY KEY,
    user_key TEXT NOT NULL UNIQUE,
    status TEXT NOT NULL DEFAULT 'not_started',
    current_step TEXT NOT NULL DEFAULT 'welcome',
    completed_steps INTEGER NOT NULL DEFAULT 0,
    total_steps INTEGER NOT NULL DEFAULT 7,
    updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// Both versions lack a default, so an insert that leaves one out is refused. A row starts as
// 'checked' with applied_at and error NULL, and the program has to fill those in later by an
// UPDATE. Repeated checks of the same pair of versions each add a row; idx_update_event_checked_at
// is there to read them by time.
constexpr std::string_view kAppUpdateEventTable = R"sql(CREATE TABLE IF NOT EXISTS app_update_event (
    id INTEGER PRIMARY KEY,
    from_version TEXT NOT NULL,
    to_version TEXT NOT NULL,
    checked_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    applied_at TEXT,
    status TEXT NOT NULL DEFAULT 'checked',
    error TEXT
))sql";

// A quarter holds one value whatever its source, so a manual and an imported figure cannot stand
// side by side and a second entry has to update or replace the first. An update that changes value
// or source also takes the row out of the demo registry, by a trigger among the added statements;
// writing the same value and source again leaves it there. The range of quarter is not checked
// here.
constexpr std::string_view kIrlIndexTable = R"sql(CREATE TABLE IF NOT EXISTS irl_index (
    id INTEGER PRIMARY KEY,
    year INTEGER NOT NULL,
    quarter INTEGER NOT NULL,
    value REAL NOT NULL,
    source TEXT NOT NULL DEFAULT 'manual',
    imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(year, quarter)
))sql";

// The rents and index values are copies, so later changes to the tenant or the index leave a
// recorded revision as it was. The row goes with either its lease or its tenant. Both links are
// required, but nothing makes the lease be that tenant's own, so the writer must pass a matching
// pair. effective_date has no default, unlike created_at, because the two may differ.
constexpr std::string_view kRentRevisionEventTable = R"sql(CREATE TABLE IF NOT EXISTS rent_revision_event (
    id INTEGER PRIMARY KEY,
    bail_id INTEGER NOT NULL REFERENCES bail(id) ON DELETE CASCADE,
    locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE,
    old_rent REAL NOT NULL,
    new_rent REAL NOT NULL,
    irl_old REAL NOT NULL,
    irl_new REAL NOT NULL,
    effective_date TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The month is held as text and not as a link to loyer_mensuel, so removing a month row leaves its
// case behind. There is no UNIQUE on tenant and month: a closed case and a new open one may share
// them, and code that wants the open one has to filter on status, which idx_arrears_case_loc_mois
// covers. closed_date stays NULL until something sets it; changing status does not.
constexpr std::string_view kArrearsCaseTable = R"sql(CREATE TABLE IF NOT EXISTS arrears_case (
    id INTEGER PRIMARY KEY,
    locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE,
    mois TEXT NOT NULL,
    amount_due REAL NOT NULL,
    severity TEXT NOT NULL DEFAULT 'low',
    status TEXT NOT NULL DEFAULT 'open',
    open_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    closed_date TEXT
))sql";

// Reminders go with their case, and the case goes with its tenant, so deleting a tenant clears
// both levels. A step number may repeat within a case: idx_reminder_event_case_step speeds up the
// look-up but is not unique, so the program has to look before it inserts a step. scheduled_at
// defaults to the moment of insertion in UTC, which means that a reminder for later must be given
// its own time.
constexpr std::string_view kReminderEventTable = R"sql(CREATE TABLE IF NOT EXISTS reminder_event (
    id INTEGER PRIMARY KEY,
    arrears_case_id INTEGER NOT NULL REFERENCES arrears_case(id) ON DELETE CASCADE,
    step_no INTEGER NOT NULL,
    scheduled_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    sent_at TEXT,
    channel TEXT NOT NULL DEFAULT 'email',
    status TEXT NOT NULL DEFAULT 'pending'
))sql";

// Deleting an account runs down a chain: its imports, their transactions, then the matches and
// assignments of those transactions. Clearing active keeps all of that history. iban may be empty
// and is not unique, so it cannot serve to identify an account.
constexpr std::string_view kBankAccountTable = R"sql(CREATE TABLE IF NOT EXISTS bank_account (
    id INTEGER PRIMARY KEY,
    label TEXT NOT NULL,
    iban TEXT NOT NULL DEFAULT '',
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// row_count is a stored figure and not a live count: removing transactions of an import later does
// not lower it. Nothing stops a second import row for the same file_name; repeated transactions
// are held back one level down, by the unique txn_hash of bank_txn.
constexpr std::string_view kBankStatementImportTable = R"sql(CREATE TABLE IF NOT EXISTS bank_statement_import (
    id INTEGER PRIMARY KEY,
    bank_account_id INTEGER NOT NULL REFERENCES bank_account(id) ON DELETE CASCADE,
    file_name TEXT NOT NULL DEFAULT 'manual_csv',
    imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    row_count INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'imported'
))sql";

// Amounts are whole cents, 12.34 being 1234, while the rent and charge tables hold REAL amounts,
// so a comparison between them needs a conversion. txn_hash is unique over the whole table, across
// imports and accounts alike, so two real payments whose hashes were equal could not both be
// stored. Deleting an import frees its hashes, and the same lines can then be imported again.
// charge_expense copies the hash into bank_txn_hash without a reference, so an invoice outlives
// its transaction.
constexpr std::string_view kBankTxnTable = R"sql(CREATE TABLE IF NOT EXISTS bank_txn (
    id INTEGER PRIMARY KEY,
    import_id INTEGER NOT NULL REFERENCES bank_statement_import(id) ON DELETE CASCADE,
    txn_date TEXT NOT NULL,
    label TEXT NOT NULL DEFAULT '',
    reference TEXT NOT NULL DEFAULT '',
    amount_cents INTEGER NOT NULL,
    txn_hash TEXT NOT NULL,
    matched_status TEXT NOT NULL DEFAULT 'unmatched',
    UNIQUE(txn_hash)
))sql";

// A transaction may have several rows here, since neither link is unique. Deleting the transaction
// removes its rows, but deleting the month row only empties loyer_id: a match that was validated
// may thus point to no month, and readers must allow for NULL. validated_at is not set by a change
// of status, so both have to be written together.
constexpr std::string_view kPaymentMatchTable = R"sql(CREATE TABLE IF NOT EXISTS payment_match (
    id INTEGER PRIMARY KEY,
    bank_txn_id INTEGER NOT NULL REFERENCES bank_txn(id) ON DELETE CASCADE,
    loyer_id INTEGER REFERENCES loyer_mensuel(id) ON DELETE SET NULL,
    score INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'suggested',
    validated_at TEXT
))sql";

// UNIQUE on bank_txn_id allows one assignment per transaction, so assigning it anew means updating
// or replacing the row. payment_match has no such limit. Tenant, lot and category are each
// optional and go to NULL with their target, while assignment_type and note stay. The script
// declares charge_category further down, which SQLite allows for a table that is referred to.
constexpr std::string_view kBankTxnAssignmentTable = R"sql(CREATE TABLE IF NOT EXISTS bank_txn_assignment (
    id INTEGER PRIMARY KEY,
    bank_txn_id INTEGER NOT NULL UNIQUE REFERENCES bank_txn(id) ON DELETE CASCADE,
    locataire_id INTEGER REFERENCES locataire(id) ON DELETE SET NULL,
    lot_id INTEGER REFERENCES lot(id) ON DELETE SET NULL,
    charge_category_id INTEGER REFERENCES charge_category(id) ON DELETE SET NULL,
    assignment_type TEXT NOT NULL DEFAULT 'other',
    note TEXT NOT NULL DEFAULT '',
    assigned_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The same keyword may have one rule per target_status. The comparison is by bytes, so 'Loyer' and
// 'loyer' count as two keywords. Migrations 78 to 80 add the assignment type, the category and the
// active flag to an older table. The category has no default other than NULL there because SQLite,
// with foreign keys on, refuses to add a column that has a REFERENCES clause and another default.
constexpr std::string_view kBankMatchingRuleTable = R"sql(CREATE TABLE IF NOT EXISTS bank_matching_rule (
    id INTEGER PRIMARY KEY,
    keyword TEXT NOT NULL,
    target_status TEXT NOT NULL,
    assignment_type TEXT NOT NULL DEFAULT 'other',
    charge_category_id INTEGER REFERENCES charge_category(id) ON DELETE SET NULL,
    active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(keyword, target_status)
))sql";

// due_date is text without a CHECK, and idx_calendar_due_date orders it as text, so range queries
// are right only for year-first dates with zero padding: '2024-10-01' sorts after '2024-09-30',
// but '2024-9-30' would sort after both. owner_id refers to no table and may be NULL, so an
// owner's deletion neither removes nor changes an event.
constexpr std::string_view kCalendarEventTable = R"sql(CREATE TABLE IF NOT EXISTS calendar_event (
    id INTEGER PRIMARY KEY,
    event_type TEXT NOT NULL,
    title TEXT NOT NULL,
    due_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending',
    source TEXT NOT NULL DEFAULT 'manual',
    owner_id INTEGER,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// Deleting a category empties the link in expenses, transaction assignments and matching rules but
// deletes none of them. recoverable_default is only a value to start from: each expense stores its
// own recoverable_ratio, so changing the flag here alters no expense already entered.
constexpr std::string_view kChargeCategoryTable = R"sql(CREATE TABLE IF NOT EXISTS charge_category (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    label TEXT NOT NULL,
    recoverable_default INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The added statements give this table bank_txn_hash with a unique index. SQLite treats NULLs in
// such an index as distinct, so any number of invoices may have no bank transaction, while a given
// hash appears once. The column stays out of this declaration under the rule stated above the
// added list. recoverable_ratio defaults to 1, and no CHECK keeps it between 0 and 1.
constexpr std::string_view kChargeExpenseTable = R"sql(CREATE TABLE IF NOT EXISTS charge_expense (
    id INTEGER PRIMARY KEY,
    building_id INTEGER REFERENCES immeuble(id) ON DELETE SET NULL,
    category_id INTEGER REFERENCES charge_category(id) ON DELETE SET NULL,
    supplier_name TEXT NOT NULL DEFAULT '',
    invoice_date TEXT NOT NULL,
    amount REAL NOT NULL,
    recoverable_ratio REAL NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The three amounts are stored as given; no constraint ties balance to the two totals, and its
// sign is the writer's convention. The same lease and period may appear more than once, since
// idx_charge_regularization_bail is not unique. Rows go with their lease, and the lease with its
// tenant, so deleting a tenant deletes them too.
constexpr std::string_view kChargeRegularizationTable = R"sql(CREATE TABLE IF NOT EXISTS charge_regularization (
    id INTEGER PRIMARY KEY,
    bail_id INTEGER NOT NULL REFERENCES bail(id) ON DELETE CASCADE,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    total_provision REAL NOT NULL,
    total_expense REAL NOT NULL,
    balance REAL NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft',
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// entity_type says which table entity_id belongs to, a link no foreign key can express, so
// deleting the subject leaves its documents behind. As ids can be reused, leftover rows might then
// attach to a new subject: code that deletes one has to deal with them. deleted_at marks a removed
// document while its row and file_path stay, so lists must filter on it being NULL.
constexpr std::string_view kContractDocumentTable = R"sql(CREATE TABLE IF NOT EXISTS contract_document (
    id INTEGER PRIMARY KEY,
    entity_type TEXT NOT NULL,
    entity_id INTEGER NOT NULL,
    doc_type TEXT NOT NULL,
    title TEXT NOT NULL,
    file_path TEXT NOT NULL,
    expiration_date TEXT,
    comment TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    deleted_at TEXT
))sql";

// net is written by the program and not computed by SQLite, so a change to inflow or outflow has
// to write it again. Neither scenario_name nor month is unique, even as a pair: projecting a
// scenario a second time adds rows beside the old ones unless those are deleted first.
constexpr std::string_view kCashflowProjectionTable = R"sql(CREATE TABLE IF NOT EXISTS cashflow_projection (
    id INTEGER PRIMARY KEY,
    scenario_name TEXT NOT NULL,
    month TEXT NOT NULL,
    inflow REAL NOT NULL,
    outflow REAL NOT NULL,
    net REAL NOT NULL,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The name and the four amounts are required and have no default, so a figure that is nil must be
// passed as 0; leaving it out makes the insert fail. The table refers to no other, and neither
// statement list gives it an owner_id, so its rows are not tied to an owner.
constexpr std::string_view kInvestmentProjectTable = R"sql(CREATE TABLE IF NOT EXISTS investment_project (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    purchase_price REAL NOT NULL,
    annual_rent REAL NOT NULL,
    annual_charges REAL NOT NULL,
    annual_tax REAL NOT NULL,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
))sql";

// The first forms of two tables, before apport_initial and before the rating columns.
constexpr std::string_view kImmeubleFirstForm = R"sql(CREATE TABLE IF NOT EXISTS immeuble (
    id INTEGER PRIMARY KEY,
    nom TEXT NOT NULL,
    adresse TEXT DEFAULT '',
    commentaire TEXT DEFAULT '',
    valeur_acquisition REAL DEFAULT 0,
    date_achat TEXT,
    taxe_fonciere_annuelle REAL NOT NULL DEFAULT 0,
    assurance_pno_annuelle REAL NOT NULL DEFAULT 0,
    charges_non_recuperables_annuelles REAL NOT NULL DEFAULT 0,
    mensualite_emprunt REAL NOT NULL DEFAULT 0,
    date_fin_pret TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
))sql";

// Used by the migration list alone, as statement 20. In a file without the table it would make the
// older shape, which statements 21 and 22 then extend; after the script the table exists and this
// does nothing. rating_comment carries a default in statement 22 because SQLite refuses to add a
// NOT NULL column without a non-null one. The text still counts in the fingerprint, even though it
// has no effect after the script.
constexpr std::string_view kArtisanFirstForm = R"sql(CREATE TABLE IF NOT EXISTS artisan (
    id INTEGER PRIMARY KEY,
    nom TEXT NOT NULL,
    specialite TEXT NOT NULL DEFAULT '',
    telephone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    siret TEXT NOT NULL DEFAULT '',
    assurance TEXT NOT NULL DEFAULT '',
    rib TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
))sql";

// ---- the schema script ------------------------------------------------------------

// Ends a declaration inside the script.
constexpr std::string_view kEnd = ";\n\n";

// The script in order: its own statements and the declarations above.
constexpr std::string_view kScriptParts[] = {
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): adjacent raw strings join into one part on purpose
    R"sql(
PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS bailleur (
    id INTEGER PRIMARY KEY,
    owner_id INTEGER REFERENCES owner(id) ON DELETE CASCADE,
    nom TEXT NOT NULL DEFAULT '',
    societe TEXT NOT NULL DEFAULT '',
    adresse TEXT DEFAULT '',
    codepostal TEXT DEFAULT '',
    ville TEXT DEFAULT '',
    siret TEXT DEFAULT '',
    email TEXT DEFAULT '',
    telephone TEXT DEFAULT '',
    signature_path TEXT DEFAULT '',
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS app_config (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS locataire (
    id INTEGER PRIMARY KEY,
    nom TEXT NOT NULL,
    adresse TEXT DEFAULT '',
    codepostal TEXT DEFAULT '',
    ville TEXT DEFAULT '',
    logement TEXT DEFAULT '',
    lot_id INTEGER REFERENCES lot(id),
    email TEXT DEFAULT '',
    telephone TEXT DEFAULT '',
    loyer REAL NOT NULL DEFAULT 0,
    charges REAL NOT NULL DEFAULT 0,
    caf_fixe REAL,
    encours_initial REAL NOT NULL DEFAULT 0,
    bailleur_id INTEGER REFERENCES bailleur(id),
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS etat_quittance_ref (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    label TEXT NOT NULL
);

INSERT OR IGNORE INTO etat_quittance_ref (id, code, label) VALUES
    (1, 'GENEREE', 'Générée'),
    (2, 'VALIDEE', 'Validée pour envoi'),
    (3, 'ENVOYEE', 'Envoyée'),
    (4, 'ARCHIVEE', 'Archivée');
)sql"
    // Row 2 keeps its code when another row already holds 'VALIDEE', so that UNIQUE(code) cannot stop the opening.
    R"sql(
UPDATE etat_quittance_ref
   SET code = CASE
                WHEN EXISTS (SELECT 1 FROM etat_quittance_ref WHERE code = 'VALIDEE' AND id <> 2) THEN code
                ELSE 'VALIDEE'
              END,
       label = 'Validée pour envoi'
 WHERE id = 2;

CREATE TABLE IF NOT EXISTS depense (
    id INTEGER PRIMARY KEY,
    locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE,
    mois TEXT NOT NULL,
    label TEXT NOT NULL,
    montant REAL NOT NULL,
    UNIQUE(locataire_id, mois, label)
);

CREATE TABLE IF NOT EXISTS loyer_mensuel (
    id INTEGER PRIMARY KEY,
    locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE,
    mois TEXT NOT NULL,
    montant_locataire REAL NOT NULL DEFAULT 0,
    montant_caf REAL NOT NULL DEFAULT 0,
    paiement_date TEXT,
    paiement_moyen TEXT,
    total_depenses REAL DEFAULT 0,
    total_du REAL DEFAULT 0,
    total_percu REAL DEFAULT 0,
    reste_a_charge REAL DEFAULT 0,
    encours_cumule REAL DEFAULT 0,
    commentaire TEXT,
    UNIQUE(locataire_id, mois)
);

CREATE TABLE IF NOT EXISTS quittance (
    id INTEGER PRIMARY KEY,
    locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE,
    mois TEXT NOT NULL,
    pdf_path TEXT,
    etat_id INTEGER NOT NULL DEFAULT 1 REFERENCES etat_quittance_ref(id),
    date_gen TEXT,
    date_envoi TEXT,
    date_archivage TEXT,
    UNIQUE(locataire_id, mois)
);

CREATE INDEX IF NOT EXISTS idx_depense_loc_mois ON depense(locataire_id, mois);
CREATE INDEX IF NOT EXISTS idx_loyer_loc_mois ON loyer_mensuel(locataire_id, mois);
CREATE INDEX IF NOT EXISTS idx_quittance_loc_mois ON quittance(locataire_id, mois);

CREATE TABLE IF NOT EXISTS bail (
    id INTEGER PRIMARY KEY,
    locataire_id INTEGER NOT NULL UNIQUE REFERENCES locataire(id) ON DELETE CASCADE,
    type_bail TEXT,
    date_debut TEXT,
    date_fin TEXT,
    date_revision_anniversaire TEXT,
    indice_irl_reference TEXT,
    duree_mois INTEGER,
    depot_garantie REAL DEFAULT 0,
    caution TEXT,
    revision_annuelle INTEGER DEFAULT 0,
    preavis_mois INTEGER DEFAULT 3,
    garant_nom TEXT,
    garant_email TEXT,
    garant_telephone TEXT,
    notes TEXT,
    created_at TEXT DEFAULT CURRENT_TIMESTAMP,
    updated_at TEXT DEFAULT CURRENT_TIMESTAMP
);

)sql",
    kImmeubleTable,
    kEnd,
    kLotTable,
    kEnd,
    kArtisanTable,
    kEnd,
    kTravauxTable,
    kEnd,
    kWorkDocumentsTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_work_documents_work_id ON work_documents(work_id);

)sql",
    kContractorDocumentsTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_contractor_documents_contractor_id ON contractor_documents(contractor_id);
CREATE INDEX IF NOT EXISTS idx_travaux_immeuble ON travaux(immeuble_id);
CREATE INDEX IF NOT EXISTS idx_travaux_lot ON travaux(lot_id);
CREATE INDEX IF NOT EXISTS idx_travaux_artisan ON travaux(artisan_id);

)sql",
    kAuditLogTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_audit_log_timestamp ON audit_log(timestamp);
CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id);

)sql",
    kOwnerTable,
    kEnd,
    kOwnerScopeTable,
    kEnd,
    kTrashEntryTable,
    kEnd,
    kOnboardingSessionTable,
    kEnd,
    kAppUpdateEventTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_owner_name ON owner(name);
CREATE INDEX IF NOT EXISTS idx_trash_entry_entity ON trash_entry(entity_type, entity_id);
CREATE INDEX IF NOT EXISTS idx_trash_entry_deleted_at ON trash_entry(deleted_at);
CREATE INDEX IF NOT EXISTS idx_update_event_checked_at ON app_update_event(checked_at);

)sql",
    kIrlIndexTable,
    kEnd,
    kRentRevisionEventTable,
    kEnd,
    kArrearsCaseTable,
    kEnd,
    kReminderEventTable,
    kEnd,
    kBankAccountTable,
    kEnd,
    kBankStatementImportTable,
    kEnd,
    kBankTxnTable,
    kEnd,
    kPaymentMatchTable,
    kEnd,
    kBankTxnAssignmentTable,
    kEnd,
    kBankMatchingRuleTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_irl_index_period ON irl_index(year, quarter);
CREATE INDEX IF NOT EXISTS idx_arrears_case_status ON arrears_case(status, open_date);
CREATE INDEX IF NOT EXISTS idx_bank_txn_import ON bank_txn(import_id);
CREATE INDEX IF NOT EXISTS idx_bank_matching_rule_keyword ON bank_matching_rule(keyword);
CREATE INDEX IF NOT EXISTS idx_bank_txn_assignment_txn ON bank_txn_assignment(bank_txn_id);

)sql",
    kCalendarEventTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_calendar_due_date ON calendar_event(due_date, status);

)sql",
    kChargeCategoryTable,
    kEnd,
    kChargeExpenseTable,
    kEnd,
    kChargeRegularizationTable,
    kEnd,
    kContractDocumentTable,
    kEnd,
    kCashflowProjectionTable,
    kEnd,
    kInvestmentProjectTable,
    kEnd,
    R"sql(CREATE INDEX IF NOT EXISTS idx_charge_expense_invoice_date ON charge_expense(invoice_date);
CREATE INDEX IF NOT EXISTS idx_charge_regularization_bail ON charge_regularization(bail_id, period_start, period_end);
CREATE INDEX IF NOT EXISTS idx_contract_document_entity ON contract_document(entity_type, entity_id);
CREATE INDEX IF NOT EXISTS idx_contract_document_expiration ON contract_document(expiration_date, deleted_at);
)sql",
};

// A first pass over the parts, needed because the array's length must be known before it can be
// filled. It counts bytes: "ab" followed by kEnd gives 2 + 3 = 5, and an é in UTF-8 counts as two.
// No room is added for a closing zero.
constexpr std::size_t kScriptSize = [] {
  std::size_t size = 0;
  for (std::string_view part : kScriptParts) size += part.size();
  return size;
}();

// The parts end to end, joined once at compile time.
constexpr std::array<char, kScriptSize> kSchemaScript = [] {
  std::array<char, kScriptSize> text{};
  std::size_t at = 0;
  for (std::string_view part : kScriptParts) {
    // Walks the same parts as the size count, so at ends exactly at kScriptSize. Should the two
    // ever differ upward, the write past the end would be a compile error, because the whole block
    // is evaluated as a constant.
    for (char c : part) text[at++] = c;
  }
  return text;
}();

// ---- the migration list -------------------------------------------------------------

// Its CREATE TABLE statements are the script's declarations (immeuble and
// artisan in their first forms); none takes effect after the script.
constexpr std::array<std::string_view, 92> kMigrations = {
    /* 1 */ "ALTER TABLE loyer_mensuel ADD COLUMN paiement_date TEXT",
    /* 2 */ "ALTER TABLE loyer_mensuel ADD COLUMN paiement_moyen TEXT",
    /* 3 */ "ALTER TABLE loyer_mensuel ADD COLUMN commentaire TEXT",
    /* 4 */ "ALTER TABLE bailleur ADD COLUMN owner_id INTEGER REFERENCES owner(id) ON DELETE CASCADE",
    /* 5 */ "CREATE INDEX IF NOT EXISTS idx_bailleur_owner_id ON bailleur(owner_id)",
    /* 6 */ "ALTER TABLE bail ADD COLUMN type_bail TEXT",
    /* 7 */ "ALTER TABLE bail ADD COLUMN date_revision_anniversaire TEXT",
    /* 8 */ "ALTER TABLE bail ADD COLUMN indice_irl_reference TEXT",
    /* 9 */ "ALTER TABLE bail ADD COLUMN caution TEXT",
    /* 10 */ "ALTER TABLE locataire ADD COLUMN lot_id INTEGER REFERENCES lot(id)",
    /* 11 */ "ALTER TABLE quittance ADD COLUMN date_archivage TEXT",
    /* 12 */ kImmeubleFirstForm,
    /* 13 */ "ALTER TABLE immeuble ADD COLUMN taxe_fonciere_annuelle REAL NOT NULL DEFAULT 0",
    /* 14 */ "ALTER TABLE immeuble ADD COLUMN assurance_pno_annuelle REAL NOT NULL DEFAULT 0",
    /* 15 */ "ALTER TABLE immeuble ADD COLUMN charges_non_recuperables_annuelles REAL NOT NULL DEFAULT 0",
    /* 16 */ "ALTER TABLE immeuble ADD COLUMN mensualite_emprunt REAL NOT NULL DEFAULT 0",
    /* 17 */ "ALTER TABLE immeuble ADD COLUMN date_fin_pret TEXT",
    /* 18 */ "ALTER TABLE immeuble ADD COLUMN apport_initial REAL NOT NULL DEFAULT 0",
    /* 19 */ kLotTable,
    /* 20 */ kArtisanFirstForm,
    /* 21 */ "ALTER TABLE artisan ADD COLUMN rating INTEGER",
    /* 22 */ "ALTER TABLE artisan ADD COLUMN rating_comment TEXT NOT NULL DEFAULT ''",
    /* 23 */ kTravauxTable,
    /* 24 */ "ALTER TABLE travaux ADD COLUMN priority TEXT NOT NULL DEFAULT 'normal'",
    /* 25 */ kWorkDocumentsTable,
    /* 26 */ "ALTER TABLE work_documents ADD COLUMN expiration_date TEXT",
    /* 27 */ "CREATE INDEX IF NOT EXISTS idx_work_documents_work_id ON work_documents(work_id)",
    /* 28 */ kContractorDocumentsTable,
    /* 29 */ "ALTER TABLE contractor_documents ADD COLUMN owner_id INTEGER REFERENCES owner(id)",
    /* 30 */ "CREATE INDEX IF NOT EXISTS idx_contractor_documents_contractor_id ON contractor_documents(contractor_id)",
    /* 31 */ "CREATE INDEX IF NOT EXISTS idx_contractor_documents_owner ON contractor_documents(owner_id)",
    /* 32 */ "CREATE INDEX IF NOT EXISTS idx_travaux_immeuble ON travaux(immeuble_id)",
    /* 33 */ "CREATE INDEX IF NOT EXISTS idx_travaux_lot ON travaux(lot_id)",
    /* 34 */ "CREATE INDEX IF NOT EXISTS idx_travaux_artisan ON travaux(artisan_id)",
    /* 35 */ kAuditLogTable,
    /* 36 */ "ALTER TABLE audit_log ADD COLUMN owner_id INTEGER REFERENCES owner(id)",
    /* 37 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_timestamp ON audit_log(timestamp)",
    /* 38 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)",
    /* 39 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_owner ON audit_log(owner_id)",
    /* 40 */ kOwnerTable,
    /* 41 */ kOwnerScopeTable,
    /* 42 */ kTrashEntryTable,
    /* 43 */ kOnboardingSessionTable,
    /* 44 */ kAppUpdateEventTable,
    /* 45 */ "ALTER TABLE locataire ADD COLUMN owner_id INTEGER",
    /* 46 */ "ALTER TABLE immeuble ADD COLUMN owner_id INTEGER",
    /* 47 */ "ALTER TABLE lot ADD COLUMN owner_id INTEGER",
    /* 48 */ "ALTER TABLE artisan ADD COLUMN owner_id INTEGER",
    /* 49 */ "ALTER TABLE travaux ADD COLUMN owner_id INTEGER",
    /* 50 */ "ALTER TABLE bail ADD COLUMN owner_id INTEGER",
    /* 51 */ "ALTER TABLE loyer_mensuel ADD COLUMN owner_id INTEGER",
    /* 52 */ "ALTER TABLE quittance ADD COLUMN owner_id INTEGER",
    /* 53 */ "ALTER TABLE locataire ADD COLUMN deleted_at TEXT",
    /* 54 */ "ALTER TABLE immeuble ADD COLUMN deleted_at TEXT",
    /* 55 */ "ALTER TABLE lot ADD COLUMN deleted_at TEXT",
    /* 56 */ "ALTER TABLE artisan ADD COLUMN deleted_at TEXT",
    /* 57 */ "ALTER TABLE travaux ADD COLUMN deleted_at TEXT",
    /* 58 */ "CREATE INDEX IF NOT EXISTS idx_owner_name ON owner(name)",
    /* 59 */ "CREATE INDEX IF NOT EXISTS idx_trash_entry_entity ON trash_entry(entity_type, entity_id)",
    /* 60 */ "CREATE INDEX IF NOT EXISTS idx_trash_entry_deleted_at ON trash_entry(deleted_at)",
    /* 61 */ "CREATE INDEX IF NOT EXISTS idx_update_event_checked_at ON app_update_event(checked_at)",
    /* 62 */ kIrlIndexTable,
    /* 63 */ kRentRevisionEventTable,
    /* 64 */ kArrearsCaseTable,
    /* 65 */ kReminderEventTable,
    /* 66 */ kBankAccountTable,
    /* 67 */ kBankStatementImportTable,
    /* 68 */ kBankTxnTable,
    /* 69 */ kPaymentMatchTable,
    /* 70 */ kBankTxnAssignmentTable,
    /* 71 */ kBankMatchingRuleTable,
    /* 72 */ "CREATE INDEX IF NOT EXISTS idx_irl_index_period ON irl_index(year, quarter)",
    /* 73 */ "CREATE INDEX IF NOT EXISTS idx_arrears_case_status ON arrears_case(status, open_date)",
    /* 74 */ "CREATE INDEX IF NOT EXISTS idx_bank_txn_import ON bank_txn(import_id)",
    /* 75 */ "CREATE INDEX IF NOT EXISTS idx_bank_matching_rule_keyword ON bank_matching_rule(keyword)",
    /* 76 */ "CREATE INDEX IF NOT EXISTS idx_bank_txn_assignment_txn ON bank_txn_assignment(bank_txn_id)",
    /* 77 */ "ALTER TABLE bank_txn_assignment ADD COLUMN assignment_type TEXT NOT NULL DEFAULT 'other'",
    /* 78 */ "ALTER TABLE bank_matching_rule ADD COLUMN assignment_type TEXT NOT NULL DEFAULT 'other'",
    /* 79 */
    "ALTER TABLE bank_matching_rule ADD COLUMN charge_category_id INTEGER REFERENCES charge_category(id) ON DELETE SET "
    "NULL",
    /* 80 */ "ALTER TABLE bank_matching_rule ADD COLUMN active INTEGER NOT NULL DEFAULT 1",
    /* 81 */ kCalendarEventTable,
    /* 82 */ "CREATE INDEX IF NOT EXISTS idx_calendar_due_date ON calendar_event(due_date, status)",
    /* 83 */ kChargeCategoryTable,
    /* 84 */ kChargeExpenseTable,
    /* 85 */ kChargeRegularizationTable,
    /* 86 */ kContractDocumentTable,
    /* 87 */ kCashflowProjectionTable,
    /* 88 */ kInvestmentProjectTable,
    /* 89 */ "CREATE INDEX IF NOT EXISTS idx_charge_expense_invoice_date ON charge_expense(invoice_date)",
    /* 90 */
    "CREATE INDEX IF NOT EXISTS idx_charge_regularization_bail ON charge_regularization(bail_id, period_start, "
    "period_end)",
    /* 91 */ "CREATE INDEX IF NOT EXISTS idx_contract_document_entity ON contract_document(entity_type, entity_id)",
    /* 92 */
    "CREATE INDEX IF NOT EXISTS idx_contract_document_expiration ON contract_document(expiration_date, deleted_at)",
};

// ---- added by the program ----------------------------------------------------------

// Append only: an old database gets each of these once; a column added here is
// also declared nowhere else. A trigger that changes is dropped at the end and
// made anew there under another name.
constexpr auto kAddedStatements = std::to_array<std::string_view>({
    // Month filters of the dashboard and the annual statement.
    "CREATE INDEX IF NOT EXISTS idx_loyer_mois ON loyer_mensuel(mois)",
    "CREATE INDEX IF NOT EXISTS idx_quittance_mois ON quittance(mois)",
    // The demo data set's rows, so that its removal takes exactly those; a row
    // deleted otherwise leaves the registry with it, so a reused id is never taken.
    "CREATE TABLE IF NOT EXISTS demo_seed_row (id INTEGER PRIMARY KEY, owner_id INTEGER NOT NULL, "
    "table_name TEXT NOT NULL, row_id INTEGER NOT NULL, inserted INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX IF NOT EXISTS idx_demo_seed_row_owner ON demo_seed_row(owner_id, table_name)",
    "CREATE INDEX IF NOT EXISTS idx_demo_seed_row_row ON demo_seed_row(table_name, row_id)",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_immeuble AFTER DELETE ON immeuble BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'immeuble' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_lot AFTER DELETE ON lot BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'lot' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_locataire AFTER DELETE ON locataire BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'locataire' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_bail AFTER DELETE ON bail BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'bail' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_loyer_mensuel AFTER DELETE ON loyer_mensuel BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'loyer_mensuel' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_depense AFTER DELETE ON depense BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'depense' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_quittance AFTER DELETE ON quittance BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'quittance' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_artisan AFTER DELETE ON artisan BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'artisan' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_contractor_documents AFTER DELETE ON contractor_documents BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'contractor_documents' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_travaux AFTER DELETE ON travaux BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'travaux' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_work_documents AFTER DELETE ON work_documents BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'work_documents' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_contract_document AFTER DELETE ON contract_document BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'contract_document' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_calendar_event AFTER DELETE ON calendar_event BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'calendar_event' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_irl_index AFTER DELETE ON irl_index BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'irl_index' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_rent_revision_event AFTER DELETE ON rent_revision_event BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'rent_revision_event' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_arrears_case AFTER DELETE ON arrears_case BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'arrears_case' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_reminder_event AFTER DELETE ON reminder_event BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'reminder_event' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_bank_account AFTER DELETE ON bank_account BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'bank_account' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_bank_statement_import AFTER DELETE ON bank_statement_import "
    "BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'bank_statement_import' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_bank_txn AFTER DELETE ON bank_txn BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'bank_txn' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_payment_match AFTER DELETE ON payment_match BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'payment_match' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_charge_category AFTER DELETE ON charge_category BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'charge_category' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_charge_expense AFTER DELETE ON charge_expense BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'charge_expense' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_charge_regularization AFTER DELETE ON charge_regularization "
    "BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'charge_regularization' AND row_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_audit_log AFTER DELETE ON audit_log BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'audit_log' AND row_id = OLD.id; END",
    // The arrears sync looks up a month's open case, the reminders a case's step.
    "CREATE INDEX IF NOT EXISTS idx_arrears_case_loc_mois ON arrears_case(locataire_id, mois, status)",
    "CREATE INDEX IF NOT EXISTS idx_reminder_event_case_step ON reminder_event(arrears_case_id, step_no)",
    // The bank transaction a charge invoice was made from (its duplicate key): one invoice each.
    "ALTER TABLE charge_expense ADD COLUMN bank_txn_hash TEXT",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_charge_expense_bank_txn ON charge_expense(bank_txn_hash)",
    // The rent and the charges each month is owed under, so that a later change
    // of the tenant's figures reaches only the months an action names.
    "ALTER TABLE loyer_mensuel ADD COLUMN loyer_du REAL",
    "ALTER TABLE loyer_mensuel ADD COLUMN charges_du REAL",
    // Rows written before the columns: what they were last owed, their due less
    // their expense lines, is split into the tenant's charges (up to that
    // amount) and the rest as rent; no stored figure changes.
    "UPDATE loyer_mensuel SET "
    "charges_du = MIN(COALESCE((SELECT l.charges FROM locataire l WHERE l.id = loyer_mensuel.locataire_id), 0), "
    "ROUND(COALESCE(total_du, 0) - COALESCE(total_depenses, 0), 2)), "
    "loyer_du = ROUND(ROUND(COALESCE(total_du, 0) - COALESCE(total_depenses, 0), 2) "
    "- MIN(COALESCE((SELECT l.charges FROM locataire l WHERE l.id = loyer_mensuel.locataire_id), 0), "
    "ROUND(COALESCE(total_du, 0) - COALESCE(total_depenses, 0), 2)), 2) "
    "WHERE loyer_du IS NULL OR charges_du IS NULL",
    // The receipt file-name look-up of each generated receipt.
    "CREATE INDEX IF NOT EXISTS idx_quittance_pdf_path ON quittance(pdf_path)",
    // The audit log's pages, newest first, of one owner.
    "CREATE INDEX IF NOT EXISTS idx_audit_log_owner_time ON audit_log(owner_id, timestamp, id)",
    // The number of each owner's audit entries of each type (a missing type
    // counts as ''), kept by the triggers below, a pair without entries
    // having no row: the log's page total without counting the log. A row
    // replaced by INSERT OR REPLACE is counted out as deleted because every
    // connection turns recursive triggers on.
    "CREATE TABLE IF NOT EXISTS audit_log_count (owner_id INTEGER NOT NULL, entity_type TEXT NOT NULL, "
    "n INTEGER NOT NULL, PRIMARY KEY (owner_id, entity_type))",
    "CREATE TRIGGER IF NOT EXISTS audit_log_count_insert AFTER INSERT ON audit_log WHEN NEW.owner_id IS NOT NULL "
    "BEGIN INSERT INTO audit_log_count (owner_id, entity_type, n) VALUES (NEW.owner_id, IFNULL(NEW.entity_type, ''), "
    "1) "
    "ON CONFLICT DO UPDATE SET n = n + 1; END",
    "CREATE TRIGGER IF NOT EXISTS audit_log_count_delete AFTER DELETE ON audit_log WHEN OLD.owner_id IS NOT NULL "
    "BEGIN UPDATE audit_log_count SET n = n - 1 WHERE owner_id = OLD.owner_id "
    "AND entity_type = IFNULL(OLD.entity_type, ''); "
    "DELETE FROM audit_log_count WHERE owner_id = OLD.owner_id AND entity_type = IFNULL(OLD.entity_type, '') "
    "AND n <= 0; END",
    // Also fired by the owner's deletion, which empties its entries' owner.
    "CREATE TRIGGER IF NOT EXISTS audit_log_count_update AFTER UPDATE OF owner_id, entity_type ON audit_log BEGIN "
    "UPDATE audit_log_count SET n = n - 1 WHERE owner_id = OLD.owner_id AND entity_type = IFNULL(OLD.entity_type, ''); "
    "DELETE FROM audit_log_count WHERE owner_id = OLD.owner_id AND entity_type = IFNULL(OLD.entity_type, '') "
    "AND n <= 0; "
    "INSERT INTO audit_log_count (owner_id, entity_type, n) SELECT NEW.owner_id, IFNULL(NEW.entity_type, ''), 1 "
    "WHERE NEW.owner_id IS NOT NULL ON CONFLICT DO UPDATE SET n = n + 1; END",
    // Counted anew whenever the schema changes, after the triggers, so that a
    // log written before them, or while they were missing, gets exact counts:
    // in one statement, which holds one snapshot, every pair gets its count of
    // entries, 0 for a pair left without any; then those go.
    "INSERT OR REPLACE INTO audit_log_count (owner_id, entity_type, n) "
    "SELECT owner_id, entity_type, SUM(n) FROM ("
    "SELECT owner_id, IFNULL(entity_type, '') AS entity_type, 1 AS n FROM audit_log WHERE owner_id IS NOT NULL "
    "UNION ALL SELECT owner_id, entity_type, 0 FROM audit_log_count) GROUP BY 1, 2",
    "DELETE FROM audit_log_count WHERE n <= 0",
    // An IRL value of the demo data set that the user enters again (the same
    // quarter, another value or source) is the user's from then on: the
    // removal of the data set leaves it.
    "CREATE TRIGGER IF NOT EXISTS demo_seed_row_forget_irl_index_change AFTER UPDATE OF value, source ON irl_index "
    "WHEN OLD.value IS NOT NEW.value OR OLD.source IS NOT NEW.source BEGIN "
    "DELETE FROM demo_seed_row WHERE table_name = 'irl_index' AND row_id = OLD.id; END",
    // Every documents folder the program has filed under, as it was named
    // then: a stored path keeps pointing into the folder in effect when its
    // file was written, after the setting has moved on.
    "CREATE TABLE IF NOT EXISTS documents_folder_used (path TEXT PRIMARY KEY, "
    "first_used_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
    // Each tenant's rent and charges by period: a period runs from its first
    // month ('' for no lower bound) up to the next period's. The tenant's own
    // loyer and charges are those of its latest period.
    "CREATE TABLE IF NOT EXISTS rent_period (id INTEGER PRIMARY KEY, "
    "locataire_id INTEGER NOT NULL REFERENCES locataire(id) ON DELETE CASCADE, from_month TEXT NOT NULL, "
    "loyer REAL NOT NULL, charges REAL NOT NULL, UNIQUE (locataire_id, from_month))",
    // A new tenant, whoever makes it, starts with one period from the earliest month.
    "CREATE TRIGGER IF NOT EXISTS locataire_opens_rent_period AFTER INSERT ON locataire BEGIN "
    "INSERT INTO rent_period (locataire_id, from_month, loyer, charges) "
    "VALUES (NEW.id, '', COALESCE(NEW.loyer, 0), COALESCE(NEW.charges, 0)); END",
    // A month row records the rent and charges of the period its month falls
    // in, whoever makes it and whenever, unless it is given figures of its own;
    // a tenant without periods lends its own. This replaces the trigger that
    // took the tenant's figures of the moment.
    "DROP TRIGGER IF EXISTS loyer_mensuel_records_dues",
    "CREATE TRIGGER IF NOT EXISTS loyer_mensuel_records_period_dues AFTER INSERT ON loyer_mensuel "
    "WHEN NEW.loyer_du IS NULL OR NEW.charges_du IS NULL BEGIN "
    "UPDATE loyer_mensuel SET "
    "loyer_du = COALESCE(NEW.loyer_du, "
    "(SELECT p.loyer FROM rent_period p WHERE p.locataire_id = NEW.locataire_id AND p.from_month <= NEW.mois "
    "ORDER BY p.from_month DESC LIMIT 1), (SELECT loyer FROM locataire WHERE id = NEW.locataire_id), 0), "
    "charges_du = COALESCE(NEW.charges_du, "
    "(SELECT p.charges FROM rent_period p WHERE p.locataire_id = NEW.locataire_id AND p.from_month <= NEW.mois "
    "ORDER BY p.from_month DESC LIMIT 1), (SELECT charges FROM locataire WHERE id = NEW.locataire_id), 0) "
    "WHERE id = NEW.id; END",
});

}  // namespace

std::string_view schema_script() { return {kSchemaScript.data(), kSchemaScript.size()}; }

// Order matters within the list: 4 adds the column that 5 indexes, as 29 does for 31 and 36 for
// 39. ADD COLUMN has no IF NOT EXISTS, so the caller must accept a duplicate column as a change
// already made. In a new file statement 1 meets that case, because the script declares
// paiement_date, while 45 does add owner_id. The array's length is written out as 92: one entry
// too many fails to compile, but one too few would leave an empty statement at the end.
std::span<const std::string_view> migration_statements() { return kMigrations; }

// Runs again after each schema change, so a new entry must be harmless when repeated. The fill of
// loyer_du and charges_du touches only rows where one is NULL: 620 due with 20 of expenses leaves
// 600, and tenant charges of 50 split it into 50 and 550; with 30 left, all 30 are charges and the
// rent is 0. The audit recount corrects stale figures: three 'lot' entries against a stored 5 give
// 3, and a stored 2 without entries gives 0 and is deleted.
std::span<const std::string_view> added_statements() { return kAddedStatements; }

namespace {

// FNV-1a over the script, every migration and every added statement, each
// text followed by a zero byte so that moving text between two keeps no sum.
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Continues from the hash it is given, so calls chain and the order of the texts counts. Unsigned
// arithmetic wraps modulo 2^64, which the algorithm relies on.
constexpr std::uint64_t fold(std::uint64_t hash, std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xC3, the first of an é in UTF-8, would
  // otherwise widen to a negative number and flip the upper bits too, giving another result than
  // on a platform with unsigned char.
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  // The closing zero byte: an XOR with 0 changes nothing, so only the multiplication is left. It
  // makes "ab", "c" hash as a b 0 c 0 and "a", "bc" as a 0 b c 0, and lets even an empty text
  // count.
  return hash * kFnvPrime;
}

// Depends on the SQL text alone, so a changed space or letter inside a statement gives a new
// number, while C++ comments beside it do not. Repairs written as C++ code, such as
// rebuild_rent_periods, are not part of it either: changing one leaves the number as it was.
constexpr std::uint64_t kSchemaFingerprint = [] {
  // Starts from the usual 64-bit FNV offset basis. The script enters as one joined text, so
  // cutting it into other parts without changing the result keeps the number.
  std::uint64_t hash = fold(0xcbf29ce484222325ULL, {kSchemaScript.data(), kSchemaScript.size()});
  // Declarations shared with the script are folded a second time here, and an exchange of two
  // different entries changes the result although the set of statements is the same.
  for (std::string_view statement : kMigrations) hash = fold(hash, statement);
  for (std::string_view statement : kAddedStatements) hash = fold(hash, statement);
  return hash;
}();

}  // namespace

// Two numbers can be compared for equality only; a larger one is not a newer schema. The top bit
// may be set, while SQLite integers are signed 64-bit, so storing it as an integer needs a
// conversion that is the same on writing and on reading.
std::uint64_t schema_fingerprint() { return kSchemaFingerprint; }

}  // namespace fw::db
