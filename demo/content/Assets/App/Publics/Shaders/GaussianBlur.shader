{"name": "Hidden/GaussianBlur"}
