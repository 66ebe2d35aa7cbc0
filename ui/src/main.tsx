import { render } from 'preact';
import { LockScreen } from '../shell/LockScreen';
import { askFirstAnswers, hideBootSplash } from '../shell/boot';
import './styles.css';

askFirstAnswers();
render(<LockScreen />, document.getElementById('root')!);
// Two frames later the first paint of the interface is on screen.
requestAnimationFrame(() => requestAnimationFrame(() => hideBootSplash()));
