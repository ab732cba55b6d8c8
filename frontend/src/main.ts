import { mount } from 'svelte';
import Aplicatie from './Aplicatie.svelte';
import { asculta, cheama } from './lib/punte';
import './stil.css';

window.velmoraPunte = { cheama, asculta };

mount(Aplicatie, { target: document.getElementById('app')! });
