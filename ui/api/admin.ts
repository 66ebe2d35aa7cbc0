import { invoke } from './invoke';

export interface BackupSettings {
  auto_enabled: boolean;
  retention_count: number;
}

export interface AppPasswordGuardStatus {
  success: boolean;
  blocked: boolean;
  remaining_attempts: number;
  blocked_seconds_remaining: number;
}

export interface UiPathsConfig {
  backup_dir: string | null;
  report_dir: string | null;
}

export interface OnboardingState {
  id: number;
  user_key: string;
  status: string;
  current_step: string;
  completed_steps: number;
  total_steps: number;
  updated_at: string;
}

export interface AppUpdateEvent {
  id: number;
  from_version: string;
  to_version: string;
  checked_at: string;
  applied_at: string | null;
  status: string;
  error: string | null;
}

export async function createDatabaseBackup(targetDir?: string | null): Promise<string> {
  return invoke('create_database_backup', { targetDir: targetDir ?? null });
}

export async function getBackupSettings(): Promise<BackupSettings> {
  return invoke('get_backup_settings', {});
}

export async function saveBackupSettings(settings: BackupSettings): Promise<null> {
  return invoke('save_backup_settings', { settings });
}

export async function saveAppPassword(password: string): Promise<null> {
  return invoke('save_app_password', { password });
}

export async function verifyAppPassword(password: string): Promise<AppPasswordGuardStatus> {
  return invoke('verify_app_password', { password });
}

export async function getAppPasswordGuardStatus(): Promise<AppPasswordGuardStatus> {
  return invoke('get_app_password_guard_status', {});
}

export async function isAppPasswordEnabled(): Promise<boolean> {
  return invoke('is_app_password_enabled', {});
}

export async function getUiPathsConfig(): Promise<UiPathsConfig> {
  return invoke('get_ui_paths_config', {});
}

export async function saveUiPathsConfig(backupDir?: string | null, reportDir?: string | null): Promise<null> {
  return invoke('save_ui_paths_config', { backupDir: backupDir ?? null, reportDir: reportDir ?? null });
}

export async function getOnboardingState(): Promise<OnboardingState> {
  return invoke('get_onboarding_state', {});
}

export async function saveOnboardingState(currentStep: string, completedSteps: number, status: string): Promise<null> {
  return invoke('save_onboarding_state', { currentStep, completedSteps, status });
}

export async function listUpdateEvents(): Promise<AppUpdateEvent[]> {
  return invoke('list_update_events', {});
}

export async function recordUpdateCheck(fromVersion: string, toVersion: string, status: string): Promise<null> {
  return invoke('record_update_check', { fromVersion, toVersion, status });
}

export async function seedDemoData(): Promise<string> {
  return invoke('seed_demo_data', {});
}

export async function cleanDemoData(): Promise<string> {
  return invoke('clean_demo_data', {});
}
