#!/bin/sh
# The hash of each table that bank matching writes, after one run of the
# import-and-match benchmark alone, so that two versions of the matching can be
# compared on the benchmark's data: every value with its type, reals to 17
# digits; times of day and columns added later are left out.
#   bench/bank_matching_hashes.sh build-rel/bench/fenwara_bench 10000
set -eu
bench=$1
lines=${2:-10000}
"$bench" --benchmark_filter="BM_ImportAndMatchBank/$lines\$" --benchmark_repetitions=1 \
  --benchmark_min_time=0 >/dev/null
db="${TMPDIR:-/tmp}/fenwara-bench-bank-matching-$lines/fenwara.db"

value() { echo "typeof($1) || ':' || CASE typeof($1) WHEN 'real' THEN printf('%.17g', $1) ELSE quote($1) END"; }
table_hash() {
  table=$1
  shift
  select=""
  for column in "$@"; do select="$select${select:+ || '|' || }$(value "$column")"; done
  printf '%-22s %s\n' "$table" "$(sqlite3 "$db" "SELECT $select FROM $table ORDER BY id" | sha256sum | cut -c1-16)"
}
table_hash bank_statement_import id bank_account_id file_name row_count status
table_hash bank_txn id import_id txn_date label reference amount_cents txn_hash matched_status
table_hash payment_match id bank_txn_id loyer_id score status
table_hash bank_txn_assignment id bank_txn_id locataire_id lot_id charge_category_id assignment_type note
table_hash charge_expense id building_id category_id supplier_name invoice_date amount recoverable_ratio bank_txn_hash
table_hash loyer_mensuel id locataire_id mois montant_locataire montant_caf paiement_date paiement_moyen \
  total_depenses total_du total_percu reste_a_charge encours_cumule commentaire owner_id
