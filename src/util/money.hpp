#pragma once
// Euro amounts are stored as REAL but always hold whole cents.

namespace fw {

// The amount rounded to the cent, halves away from zero, as the amount reads
// in decimal (1.005 gives 1.01, -0.125 gives -0.13). Never returns -0.
// Values too large to carry cents, and non-finite values, come back unchanged.
double round_cents(double amount);

// A month is settled when what remains due is zero or less, to the cent.
bool is_settled(double reste_a_charge);

}  // namespace fw
