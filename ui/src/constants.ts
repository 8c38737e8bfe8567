// The program's version, as the build reads it from the one VERSION file.
import versionFile from '../../VERSION?raw';

export const APP_VERSION = versionFile.trim();
export const PRODUCT_NAME = 'Corvane Studio';
export const CORE_FIELD_COUNT = 7;
export const PAPER_PAGE_SIZE = 50;

export type ViewId = 'overview' | 'dataset' | 'journals' | 'prisma' | 'summary' | 'export';

export const OPEN_FAILED_FALLBACK = 'The project could not be opened. Please choose another .corvane project.';
export const OPEN_PROJECT_DIALOG_TITLE = 'Open a Corvane project';
